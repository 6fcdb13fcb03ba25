// What the client benchmark needs of the platform beside the library: plain
// sockets for the peers and the comparison, on the listeners and
// connections of tests/support/loopback.h, and the heap in use. One file
// per platform (tcp_bench_posix.cpp, tcp_bench_win.cpp).
#ifndef MF_BENCH_TCP_BENCH_PLATFORM_H
#define MF_BENCH_TCP_BENCH_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace plain {

using Socket = std::intptr_t;
constexpr Socket kNone = -1;

// Starts the platform's sockets; false when it cannot.
bool start();
void noDelay(Socket s);
// Blocking send of all n bytes; false when the connection broke.
bool sendAll(Socket s, const void *data, std::size_t n);
// Blocking receive of up to n bytes; 0 at the end, -1 on failure.
long receiveSome(Socket s, void *data, std::size_t n);
// Received bytes waiting, as the system counts them.
long waiting(Socket s);
void shutdownBoth(Socket s);

// Bytes of heap in use; -1 where it cannot be had cheaply.
long heapInUse();

} // namespace plain

#endif
