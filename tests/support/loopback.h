// Sockets on 127.0.0.1, the one address the tests and benchmarks use, on the
// system's calls: one file per platform (loopback_posix.cpp,
// loopback_win.cpp). A socket is its descriptor or handle, -1 for none.
#ifndef MF_TESTS_LOOPBACK_H
#define MF_TESTS_LOOPBACK_H

#include <cstdint>

namespace mftest {

// Binds socket to 127.0.0.1:port; port 0 takes a free one. port receives
// the port bound.
bool bindLoopback(std::intptr_t socket, uint16_t &port);
// Connects socket to 127.0.0.1:port: true once connected; false when
// refused or, on a socket that does not block, still under way.
bool connectLoopback(std::intptr_t socket, uint16_t port);

// A TCP socket listening on 127.0.0.1 at a free port, or -1 when the system
// refused one; port receives the port chosen. On Windows each listener
// holds one start of Winsock, which its owner ends after closing it.
std::intptr_t listenOnLoopback(int backlog, uint16_t &port);
// The next connection on listener, waiting for it; -1 when there is none.
std::intptr_t acceptOn(std::intptr_t listener);
// A connection to 127.0.0.1:port, made waiting; -1 when refused.
std::intptr_t connectToLoopback(uint16_t port);
void closeSocket(std::intptr_t socket);

} // namespace mftest

#endif
