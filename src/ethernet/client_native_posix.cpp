/*
 * Tries numeric addresses one after another with non-blocking connects under one shared deadline,
 * and returns the first descriptor that connects. connectWithin walks the list, connectOne makes a
 * socket for one address and closes it on failure, and waitConnected polls until the attempt ends.
 * The other functions act on a descriptor the caller holds; no state is kept between calls.
 */
#include "ethernet/client_native.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mf {

namespace {

// Whole milliseconds left, rounded up: a wait never ends short of the
// deadline.
int millisecondsLeft(Deadline deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero())
        return 0;
    // With 0.3 ms left this gives 1, where rounding down to 0 would make the poll loop spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool waitConnected(int fd, Deadline deadline)
{
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int n = poll(&p, 1, millisecondsLeft(deadline));
        if (n > 0)
            break;
        if (n == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        if (n < 0 && errno != EINTR)
            return false;
    }
    // Writable only means that the attempt has ended: a refused connection gets here too, and
    // SO_ERROR tells the two apart.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int connectOne(const std::string &address, const char *service, Deadline deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric only, so no name lookup can block past the deadline.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.c_str(), service, &hints, &found) != 0)
        return -1;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool connected = false;
    if (fd >= 0) {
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
    // The wait is not divided: an address that stays silent uses up the time of those after it.
    for (const std::string &address : addresses) {
        if (std::chrono::steady_clock::now() >= deadline)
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
        // The system's send buffer is full: nothing was taken, but the connection still stands.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

void shutSending(NativeSocket descriptor) { shutdown(static_cast<int>(descriptor), SHUT_WR); }

void resetOnClose(NativeSocket descriptor)
{
    // Linger on with zero seconds makes close discard unsent bytes and send a reset.
    const linger now{1, 0};
    setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

void closeNative(NativeSocket descriptor) { close(static_cast<int>(descriptor)); }

} // namespace mf
