/*
 * Implements the same loopback helpers on Winsock, with each SOCKET carried in the signed Socket
 * type and turned back by raw before a call. start must succeed before any other socket helper is
 * used, since Winsock refuses calls until WSAStartup has run. Failures come back as kNone, false
 * or -1, so the benchmark needs no Winsock error values.
 */
#include "tcp_bench_platform.h"

#include <winsock2.h>

namespace plain {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

SOCKET raw(Socket s) { return static_cast<SOCKET>(s); }

} // namespace

bool start()
{
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Socket listenLoopback(uint16_t &port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = loopback(0);
    int size = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), size) != 0 || listen(s, 64) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
        closesocket(s);
        return kNone;
    }
    // The system picked the port, because bind was given 0; getsockname has stored it in a.
    port = ntohs(a.sin_port);
    return static_cast<Socket>(s);
}

Socket acceptOne(Socket listener)
{
    const SOCKET s = accept(raw(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kNone : static_cast<Socket>(s);
}

void noDelay(Socket s)
{
    const BOOL one = TRUE;
    setsockopt(raw(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
}

Socket connectLoopback(uint16_t port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in a = loopback(port);
    if (connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        closesocket(s);
        return kNone;
    }
    noDelay(static_cast<Socket>(s));
    return static_cast<Socket>(s);
}

bool sendAll(Socket s, const void *data, std::size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        // Winsock takes the length as an int, so n must fit one; the benchmark passes at most
        // 65536.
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
    return ioctlsocket(raw(s), static_cast<long>(FIONREAD), &n) == 0 ? static_cast<long>(n) : -1;
}

void shutdownBoth(Socket s) { shutdown(raw(s), SD_BOTH); }

void closeSocket(Socket s) { closesocket(raw(s)); }

// The negative figure makes InitEthernetHeap skip itself instead of reporting a growth of zero.
long heapInUse() { return -1; }

} // namespace plain
