#include "ethernet/client/native.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mf {

namespace {

bool waitConnected(int fd, Deadline deadline)
{
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = poll(&p, 1, millisecondsLeft(deadline));
        if (n > 0)
            break;
        if (n == 0 && Clock::now() >= deadline)
            return false;
        if (n < 0 && errno != EINTR)
            return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int connectOne(const std::string &address, const char *service, Deadline deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), service, &hints, &found) != 0)
        return -1;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool connected = false;
    if (fd >= 0) {
        // A request written in parts would otherwise wait, part by part,
        // for the peer's delayed acknowledgement.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connected = connect(fd, found->ai_addr, found->ai_addrlen) == 0 ||
                    (errno == EINPROGRESS && waitConnected(fd, deadline));
    }
    freeaddrinfo(found);
    if (!connected && fd >= 0)
        close(fd);
    return connected ? fd : -1;
}

} // namespace

NativeSocket connectWithin(const std::vector<std::string> &addresses, uint16_t port,
                           Deadline deadline)
{
    const std::string service = std::to_string(port);
    for (const std::string &address : addresses) {
        if (Clock::now() >= deadline)
            break;
        const int fd = connectOne(address, service.c_str(), deadline);
        if (fd >= 0)
            return fd;
    }
    return kNoSocket;
}

int64_t sendSome(NativeSocket descriptor, const char *data, int64_t n)
{
    for (;;) {
        // A peer that has gone raises no SIGPIPE in the host.
        const ssize_t sent = ::send(static_cast<int>(descriptor), data, static_cast<size_t>(n),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return sent;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

int64_t receiveSome(NativeSocket descriptor, char *data, int64_t n)
{
    for (;;) {
        const ssize_t got = ::recv(static_cast<int>(descriptor), data, static_cast<size_t>(n),
                                   MSG_DONTWAIT);
        if (got > 0)
            return got;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        if (got == 0 || errno != EINTR)
            return -1;
    }
}

int64_t bytesWaiting(NativeSocket descriptor)
{
    int waiting = 0;
    return ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) == 0 ? waiting : 0;
}

void shutSending(NativeSocket descriptor) { shutdown(static_cast<int>(descriptor), SHUT_WR); }

void resetOnClose(NativeSocket descriptor)
{
    const linger now{1, 0};
    setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

void closeNative(NativeSocket descriptor) { close(static_cast<int>(descriptor)); }

} // namespace mf
