#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    socklen_t size = sizeof address;
    const int fd = static_cast<int>(socket);
    // getsockname overwrites the requested address with the bound one, which turns a port of 0
    // into the number the system chose. On failure port is left as it was.
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    port = ntohs(address.sin_port);
    return true;
}

bool connectLoopback(std::intptr_t socket, uint16_t port)
{
    const sockaddr_in address = loopback(port);
    return connect(static_cast<int>(socket), reinterpret_cast<const sockaddr *>(&address),
                   sizeof address) == 0;
}

std::intptr_t listenOnLoopback(int backlog, uint16_t &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zero makes bindLoopback take a free port, whatever the caller's variable held.
    port = 0;
    if (fd < 0 || !bindLoopback(fd, port) || listen(fd, backlog) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

std::intptr_t acceptOn(std::intptr_t listener)
{
    return accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
}

std::intptr_t connectToLoopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !connectLoopback(fd, port)) {
        close(fd);
        return -1;
    }
    return fd;
}

void closeSocket(std::intptr_t socket)
{
    if (socket >= 0)
        close(static_cast<int>(socket));
}

} // namespace mftest
