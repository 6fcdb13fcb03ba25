#include "ethernet/client/native.h"
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace mf {

namespace {

SOCKET openConnecting(const addrinfo &address)
{
    const SOCKET s = uninheritableSocket(address.ai_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return s;
    // A request written in parts would otherwise wait, part by part, for the
    // peer's delayed acknowledgement.
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
    u_long nonBlocking = 1;
    const bool started =
        ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) == 0 &&
        (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0 ||
         WSAGetLastError() == WSAEWOULDBLOCK);
    if (started)
        return s;
    closesocket(s);
    return INVALID_SOCKET;
}

} // namespace

NativeSocket startConnecting(const std::string &address, uint16_t port)
{
    if (!winsockStarted())
        return kNoSocket;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return kNoSocket;
    const SOCKET s = openConnecting(*found);
    freeaddrinfo(found);
    return s == INVALID_SOCKET ? kNoSocket : static_cast<NativeSocket>(s);
}

// A connection that failed shows in the failed set, also when Windows has
// retried a refused one for a second first.
void waitConnecting(const std::vector<NativeSocket> &attempts, int timeoutMs,
                    std::vector<Attempt> &outcome)
{
    outcome.assign(attempts.size(), Attempt::underWay);
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const NativeSocket s : attempts) {
        FD_SET(static_cast<SOCKET>(s), &writable);
        FD_SET(static_cast<SOCKET>(s), &failed);
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, nullptr, &writable, &failed, &limit) <= 0)
        return;
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const SOCKET s = static_cast<SOCKET>(attempts[i]);
        if (FD_ISSET(s, &failed))
            outcome[i] = Attempt::failed;
        else if (FD_ISSET(s, &writable))
            outcome[i] = Attempt::connected;
    }
}

int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n)
{
    const int sent = ::send(static_cast<SOCKET>(descriptor), data,
                            static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 0);
    if (sent != SOCKET_ERROR)
        return sent;
    return sendErrorPasses(WSAGetLastError()) ? 0 : -1;
}

int64_t receiveSome(NativeSocket descriptor, char *data, int64_t n)
{
    const int got = ::recv(static_cast<SOCKET>(descriptor), data,
                           static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n), 0);
    if (got > 0)
        return got;
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    // The peer's end and the remaining errors both arrive here, which leaves 0 free to mean that
    // nothing is waiting.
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
