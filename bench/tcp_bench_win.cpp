/*
 * Carries the same calls over Winsock, which needs a successful start() before any socket call,
 * and reports the heap figure as unavailable.
 */
#include "tcp_bench_platform.h"

#include <winsock2.h>

namespace plain {

namespace {

SOCKET raw(Socket s) { return static_cast<SOCKET>(s); }

} // namespace

bool start()
{
    WSADATA data{};
    // WSAStartup returns its error code directly, with 0 for success.
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void noDelay(Socket s)
{
    const BOOL one = TRUE;
    setsockopt(raw(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
}

bool sendAll(Socket s, const void *data, std::size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        const int sent = send(raw(s), p, static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

long receiveSome(Socket s, void *data, std::size_t n)
{
    return recv(raw(s), static_cast<char *>(data), static_cast<int>(n), 0);
}

long waiting(Socket s)
{
    u_long n = 0;
    // FIONREAD is an unsigned constant with its top bit set, so it is cast to the long that
    // ioctlsocket takes.
    return ioctlsocket(raw(s), static_cast<long>(FIONREAD), &n) == 0 ? static_cast<long>(n) : -1;
}

void shutdownBoth(Socket s) { shutdown(raw(s), SD_BOTH); }

long heapInUse() { return -1; }

} // namespace plain
