// What the tests of the client's system-socket layer ask of the system
// beside the library's own calls: a socket's options, the descriptors a
// child process would inherit, and plain listeners. One file per platform
// (native_probe_posix.cpp, native_probe_win.cpp).
#ifndef MF_TESTS_NATIVE_PROBE_H
#define MF_TESTS_NATIVE_PROBE_H

#include <cstdint>
#include <set>

namespace mftest {

// True when the socket sends each write at once, without Nagle's delay.
bool sendsAtOnce(std::intptr_t socket);

// The process's descriptors (handles on Windows) that a child process it
// starts would inherit.
std::set<std::intptr_t> inheritedByChildren();

// A listener on address ("127.0.0.1" or "::1") at port, or at a free port
// when port is 0 (stored in port); -1 when the system refused one. Its
// owner closes it with closeSocket (raw_peer.h).
std::intptr_t listenOn(const char *address, uint16_t &port);

// A connection waiting at listener, taken; -1 when none came within 10 s.
std::intptr_t acceptOne(std::intptr_t listener);

// Closes socket with a reset, which its peer sees as a broken connection.
void resetAndClose(std::intptr_t socket);

} // namespace mftest

#endif
