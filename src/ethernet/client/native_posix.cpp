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

NativeSocket startConnecting(const std::string &address, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return kNoSocket;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool started = false;
    if (fd >= 0) {
        // A request written in parts would otherwise wait, part by part,
        // for the peer's delayed acknowledgement.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        started = connect(fd, found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS;
    }
    freeaddrinfo(found);
    if (!started && fd >= 0)
        close(fd);
    return started ? fd : kNoSocket;
}

void waitConnecting(const std::vector<NativeSocket> &attempts, int timeoutMs,
                    std::vector<Attempt> &outcome)
{
    outcome.assign(attempts.size(), Attempt::underWay);
    std::vector<pollfd> fds;
    for (const NativeSocket s : attempts)
        fds.push_back(pollfd{static_cast<int>(s), POLLOUT, 0});
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        const bool fine = getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                          error == 0 && (fds[i].revents & POLLOUT) != 0;
        outcome[i] = fine ? Attempt::connected : Attempt::failed;
    }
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
        // recv sets no errno at the peer's end, so 0 is tested before errno is looked at. n must
        // be above 0, as a recv of no bytes also returns 0 and would pass for the end.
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
    // Lingering switched on with a time of 0 is what makes close send a reset.
    const linger now{1, 0};
    setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

void closeNative(NativeSocket descriptor) { close(static_cast<int>(descriptor)); }

} // namespace mf
