// Private to the library: the connection attempt itself, made on the
// calling thread with the system's sockets, one file per platform
// (client_native_posix.cpp, client_native_win.cpp), chosen in CMake. The
// socket that Qt then takes over is made on the thread that services it,
// which a socket connected by Qt on the calling thread could never be.
#ifndef MF_ETHERNET_CLIENT_NATIVE_H
#define MF_ETHERNET_CLIENT_NATIVE_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace mf {

// A system socket descriptor; kNoSocket when there is none.
using NativeSocket = std::intptr_t;
constexpr NativeSocket kNoSocket = -1;

using Deadline = std::chrono::steady_clock::time_point;

// Connects to each numeric address in turn on port until one answers or
// the deadline passes. Result: the connected descriptor, or kNoSocket.
NativeSocket connectWithin(const std::vector<std::string> &addresses, uint16_t port,
                           Deadline deadline);

// Sends up to n bytes without waiting. Result: the bytes the system took,
// 0 when it takes none now, -1 when the connection is broken.
int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n);

// Ends the sending direction: the peer reads what was sent, then the end.
void shutSending(NativeSocket descriptor);

// Makes the coming close a reset, which drops what the system still holds
// for a peer that takes nothing: a plain close would leave the system
// trying to deliver it for many minutes more.
void resetOnClose(NativeSocket descriptor);

void closeNative(NativeSocket descriptor);

} // namespace mf

#endif
