#include "ethernet/client/native.h"
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace mf {

namespace {

bool waitConnected(SOCKET s, Deadline deadline)
{
    for (;;) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        const int ms = millisecondsLeft(deadline);
        timeval limit{ms / 1000, (ms % 1000) * 1000};
        const int n = select(0, nullptr, &writable, &failed, &limit);
        if (n < 0)
            return false;
        if (n > 0)
            return FD_ISSET(s, &writable) && !FD_ISSET(s, &failed);
        if (Clock::now() >= deadline)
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
    const SOCKET s = uninheritableSocket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    bool connected = false;
    if (s != INVALID_SOCKET) {
        // A request written in parts would otherwise wait, part by part, for
        // the peer's delayed acknowledgement.
        const BOOL one = TRUE;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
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
    if (!winsockStarted())
        return kNoSocket;
    const std::string service = std::to_string(port);
    for (const std::string &address : addresses) {
        if (Clock::now() >= deadline)
            break;
        const SOCKET s = connectOne(address, service.c_str(), deadline);
        if (s != INVALID_SOCKET)
            return static_cast<NativeSocket>(s);
    }
    return kNoSocket;
}

int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n)
{
    const int sent = ::send(static_cast<SOCKET>(descriptor), data,
                            static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 0);
    if (sent != SOCKET_ERROR)
        return sent;
    return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

int64_t receiveSome(NativeSocket descriptor, char *data, int64_t n)
{
    const int got = ::recv(static_cast<SOCKET>(descriptor), data,
                           static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 0);
    if (got > 0)
        return got;
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    return -1;
}

int64_t bytesWaiting(NativeSocket descriptor)
{
    u_long waiting = 0;
    if (ioctlsocket(static_cast<SOCKET>(descriptor), static_cast<long>(FIONREAD), &waiting) != 0)
        return 0;
    return static_cast<int64_t>(waiting);
}

void shutSending(NativeSocket descriptor) { shutdown(static_cast<SOCKET>(descriptor), SD_SEND); }

void resetOnClose(NativeSocket descriptor)
{
    const linger now{1, 0};
    setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char *>(&now), sizeof now);
}

void closeNative(NativeSocket descriptor) { closesocket(static_cast<SOCKET>(descriptor)); }

} // namespace mf
