/*
 * Makes the connection attempt with Winsock: each numeric address gets a non-blocking connect, and
 * select waits for its outcome until the shared deadline. connectWithin starts Winsock first, then
 * lets connectOne make, and on failure close, one socket per address. The connected socket stays
 * non-blocking, which sendSome depends on to return at once.
 */
#include "ethernet/client_native.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace mf {

namespace {

// Winsock stays started for the process once the library has used it, as
// Qt's own sockets keep it: a cleanup would close the connection that Qt is
// about to take over.
bool winsockStarted()
{
    // Initialised once even when threads race here; a failed start is remembered too and not tried
    // again.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

long microsecondsLeft(Deadline deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero())
        return 0;
    // Rounded up, so that a remainder under one microsecond does not become a zero wait.
    return static_cast<long>(std::chrono::ceil<std::chrono::microseconds>(left).count());
}

bool waitConnected(SOCKET s, Deadline deadline)
{
    for (;;) {
        // select overwrites both sets with its result, so each pass fills them anew.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        const long us = microsecondsLeft(deadline);
        // 100 ms left becomes 0 s and 100000 us; 1.5 s becomes 1 s and 500000 us.
        timeval limit{us / 1000000, us % 1000000};
        const int n = select(0, nullptr, &writable, &failed, &limit);
        if (n < 0)
            return false;
        // Winsock reports a failed connect in the except set, not as writable, so both sets are
        // needed to tell the outcome.
        if (n > 0)
            return FD_ISSET(s, &writable) && !FD_ISSET(s, &failed);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

SOCKET connectOne(const std::string &address, const char *service, Deadline deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), service, &hints, &found) != 0)
        return INVALID_SOCKET;
    const SOCKET s = socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    bool connected = false;
    if (s != INVALID_SOCKET) {
        // Set before connect, which would otherwise block for the system's own timeout instead of
        // the deadline.
        u_long nonBlocking = 1;
        connected = ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) == 0 &&
                    (connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 ||
                     (WSAGetLastError() == WSAEWOULDBLOCK && waitConnected(s, deadline)));
    }
    freeaddrinfo(found);
    if (!connected && s != INVALID_SOCKET)
        closesocket(s);
    return connected ? s : INVALID_SOCKET;
}

} // namespace

NativeSocket connectWithin(const std::vector<std::string> &addresses, uint16_t port,
                           Deadline deadline)
{
    // getaddrinfo and socket fail until WSAStartup has succeeded.
    if (!winsockStarted())
        return kNoSocket;
    const std::string service = std::to_string(port);
    for (const std::string &address : addresses) {
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        const SOCKET s = connectOne(address, service.c_str(), deadline);
        if (s != INVALID_SOCKET)
            return static_cast<NativeSocket>(s);
    }
    return kNoSocket;
}

int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n)
{
    // send takes an int length: for n = 3000000000 it is offered 2147483647 bytes, and the result
    // tells the caller how far it got.
    const int sent = ::send(static_cast<SOCKET>(descriptor), data,
                            static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 0);
    if (sent != SOCKET_ERROR)
        return sent;
    return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

void shutSending(NativeSocket descriptor) { shutdown(static_cast<SOCKET>(descriptor), SD_SEND); }

void resetOnClose(NativeSocket descriptor)
{
    // Zero seconds of linger turns closesocket into a reset that drops unsent bytes.
    const linger now{1, 0};
    setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char *>(&now), sizeof now);
}

void closeNative(NativeSocket descriptor) { closesocket(static_cast<SOCKET>(descriptor)); }

} // namespace mf
