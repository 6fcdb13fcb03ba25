/*
 * The loopback calls over Winsock, with SOCKET handles carried as intptr_t and INVALID_SOCKET
 * turned into -1. Only listenOnLoopback starts Winsock, so a listener or a start by the caller
 * must come before the other calls. A start that led to a listener outlives closeSocket.
 */
#include "loopback.h"

#include <winsock2.h>

namespace mftest {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

bool bindLoopback(std::intptr_t socket, uint16_t &port)
{
    sockaddr_in address = loopback(port);
    int size = sizeof address;
    const SOCKET s = static_cast<SOCKET>(socket);
    // The second call replaces the requested port with the bound one, so that 0 becomes the port
    // chosen.
    if (bind(s, reinterpret_cast<const sockaddr *>(&address), size) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    port = ntohs(address.sin_port);
    return true;
}

bool connectLoopback(std::intptr_t socket, uint16_t port)
{
    const sockaddr_in address = loopback(port);
    return connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr *>(&address),
                   sizeof address) == 0;
}

std::intptr_t listenOnLoopback(int backlog, uint16_t &port)
{
    WSADATA winsock{};
    WSAStartup(MAKEWORD(2, 2), &winsock);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    port = 0;
    if (s == INVALID_SOCKET || !bindLoopback(static_cast<std::intptr_t>(s), port) ||
        listen(s, backlog) != 0) {
        // The socket goes before WSACleanup, which ends the start made above: a caller given -1
        // has no start to end.
        if (s != INVALID_SOCKET)
            closesocket(s);
        WSACleanup();
        return -1;
    }
    return static_cast<std::intptr_t>(s);
}

std::intptr_t acceptOn(std::intptr_t listener)
{
    const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s);
}

std::intptr_t connectToLoopback(uint16_t port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return -1;
    if (!connectLoopback(static_cast<std::intptr_t>(s), port)) {
        closesocket(s);
        return -1;
    }
    return static_cast<std::intptr_t>(s);
}

void closeSocket(std::intptr_t socket)
{
    // Tests for -1 alone, not for any negative value, because a SOCKET is an unsigned handle.
    if (socket != -1)
        closesocket(static_cast<SOCKET>(socket));
}

} // namespace mftest
