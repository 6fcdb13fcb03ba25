/*
 * Checks socket options and handle inheritance through Windows calls, and makes plain listeners
 * and connections for the tests. listenOn starts Winsock before its first socket call, and
 * acceptOne takes a listener made that way. Sockets from both pass through kept, which clears
 * their inherit flag, so a later inheritedByChildren leaves them out. Failures come back as -1
 * rather than as INVALID_SOCKET.
 */
#include "native_probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>

namespace mftest {

namespace {

// The probes' own start of Winsock, for the test program's life.
void startWinsock()
{
    // A local static is initialised once, so repeated listenOn calls start Winsock a single time.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// The probes' own sockets stay out of inheritedByChildren.
SOCKET kept(SOCKET s)
{
    if (s != INVALID_SOCKET)
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

} // namespace

bool sendsAtOnce(std::intptr_t socket)
{
    BOOL on = FALSE;
    int size = sizeof on;
    return getsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY,
                      reinterpret_cast<char *>(&on), &size) == 0 &&
           on != FALSE;
}

// Handle values are multiples of 4; a test program holds far fewer than
// this bound.
std::set<std::intptr_t> inheritedByChildren()
{
    std::set<std::intptr_t> kept;
    // Tries 4, 8 and so on up to 65532, which is 16383 values; GetHandleInformation fails for a
    // value that is no open handle, and that value is passed over.
    for (std::uintptr_t value = 4; value < (1u << 16); value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) &&
            (flags & HANDLE_FLAG_INHERIT) != 0)
            kept.insert(static_cast<std::intptr_t>(value));
    }
    return kept;
}

std::intptr_t listenOn(const char *address, uint16_t &port)
{
    startWinsock();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST rules out a name lookup, so the text of the address alone decides between
    // IPv4 and IPv6.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo *found = nullptr;
    if (getaddrinfo(address, std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    const SOCKET s = kept(socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_storage bound{};
    int size = sizeof bound;
    const BOOL one = TRUE;
    const bool six = found->ai_family == AF_INET6;
    // The steps run left to right and stop at the first failure. IPV6_V6ONLY comes before bind,
    // since it can't be changed afterwards, and getsockname comes last to learn the port actually
    // bound.
    const bool listening =
        s != INVALID_SOCKET &&
        (!six || setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&one),
                            sizeof one) == 0) &&
        bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 && listen(s, 8) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&bound), &size) == 0;
    // Freed once bind has used the address; six was copied out earlier because the port is read
    // after this.
    freeaddrinfo(found);
    if (!listening) {
        if (s != INVALID_SOCKET)
            closesocket(s);
        return -1;
    }
    // Both families store the port in network byte order, so it is converted before the caller
    // gets it.
    port = ntohs(six ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                     : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return static_cast<std::intptr_t>(s);
}

std::intptr_t acceptOne(std::intptr_t listener)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(listener), &readable);
    timeval limit{10, 0};
    // Windows ignores the first argument of select. The result is 0 after 10 s without a
    // connection and SOCKET_ERROR on failure, so 1 is the one good answer.
    if (select(0, &readable, nullptr, nullptr, &limit) != 1)
        return -1;
    const SOCKET s = kept(accept(static_cast<SOCKET>(listener), nullptr, nullptr));
    return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s);
}

void resetAndClose(std::intptr_t socket)
{
    // Linger on with a time of 0 turns closesocket into a reset, discarding data not yet sent.
    const linger now{1, 0};
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER,
               reinterpret_cast<const char *>(&now), sizeof now);
    closesocket(static_cast<SOCKET>(socket));
}

} // namespace mftest
