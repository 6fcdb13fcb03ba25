// Private to the library: the client connection's system calls, one file
// per platform (native_posix.cpp, native_win.cpp), chosen in CMake, and the
// connection to a name's addresses on top of them (connect_within.cpp).
// Every call returns at once; only connectWithin and waitConnecting wait,
// up to their limit. The library's sockets send each write at once (no
// Nagle delay) and no child process inherits them.
#ifndef MF_ETHERNET_CLIENT_NATIVE_H
#define MF_ETHERNET_CLIENT_NATIVE_H

#include "ethernet/client/deadline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mf {

// A system socket descriptor; kNoSocket when there is none.
using NativeSocket = std::intptr_t;
constexpr NativeSocket kNoSocket = -1;

// Connects to the numeric addresses on port, in their order, until one
// answers or the deadline passes: each address not yet tried gets an equal
// share of the time left before the next one is tried beside it, and a
// refused one makes way at once. Result: the connected, non-blocking
// descriptor, the first in order when several connect at once, or
// kNoSocket.
NativeSocket connectWithin(const std::vector<std::string> &addresses, uint16_t port,
                           Deadline deadline);

// Starts connecting to a numeric address without waiting. Result: the
// non-blocking descriptor, connecting or connected, or kNoSocket when the
// attempt failed at once.
NativeSocket startConnecting(const std::string &address, uint16_t port);

// How an attempt of startConnecting stands.
enum class Attempt { underWay, connected, failed };

// Waits up to timeoutMs for any of the attempts to end, and tells in
// outcome (one entry each) how each stands.
void waitConnecting(const std::vector<NativeSocket> &attempts, int timeoutMs,
                    std::vector<Attempt> &outcome);

// Sends up to n bytes. Result: the bytes the system took, 0 when it takes
// none now, -1 when the connection is broken.
int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n);

// Takes up to n received bytes. Result: the bytes taken, 0 when none are
// waiting, -1 at the peer's end or when the connection is broken.
int64_t receiveSome(NativeSocket descriptor, char *data, int64_t n);

// Received bytes waiting to be taken; 0 when that cannot be had.
int64_t bytesWaiting(NativeSocket descriptor);

// Ends the sending direction: the peer reads what was sent, then the end.
void shutSending(NativeSocket descriptor);

// Makes the coming close a reset, which drops what the system still holds
// for a peer that takes nothing: a plain close would leave the system
// trying to deliver it for many minutes more.
void resetOnClose(NativeSocket descriptor);

void closeNative(NativeSocket descriptor);

} // namespace mf

#endif
