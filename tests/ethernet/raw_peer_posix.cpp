/*
 * Plays the far end of a TCP connection over loopback: the constructor opens the listener,
 * accept() takes the connection, and the other calls work on that socket, so accept() comes first.
 */
#include "raw_peer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mftest {

RawPeer::RawPeer()
{
    listener_ = listenOnLoopback(1, port_);
}

RawPeer::~RawPeer()
{
    closeSocket(accepted_);
    closeSocket(listener_);
}

void RawPeer::accept()
{
    accepted_ = acceptOn(listener_);
}

bool RawPeer::send(const std::string &bytes) const
{
    // MSG_NOSIGNAL turns SIGPIPE on a closed connection into an error return; a short send counts
    // as failure too.
    return ::send(static_cast<int>(accepted_), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

int64_t RawPeer::receive(std::string &into, std::chrono::milliseconds slice) const
{
    pollfd p{static_cast<int>(accepted_), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(slice.count())) <= 0)
        return 0;
    char buffer[1 << 16];
    const ssize_t n = read(p.fd, buffer, sizeof buffer);
    if (n <= 0)
        return n == 0 ? kEnded : kBroken;
    into.append(buffer, static_cast<size_t>(n));
    return n;
}

bool RawPeer::offer(const std::string &block, std::chrono::milliseconds slice) const
{
    pollfd p{static_cast<int>(accepted_), POLLOUT, 0};
    // A timeout, a partial send or a full buffer gives true; false means the send failed for
    // another reason.
    return poll(&p, 1, static_cast<int>(slice.count())) <= 0 ||
           ::send(p.fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 ||
           errno == EAGAIN;
}

bool RawPeer::ended(std::chrono::milliseconds slice) const
{
    pollfd p{static_cast<int>(accepted_), 0, 0};
    // POLLHUP and POLLERR are reported without being requested, so waiting data does not end the
    // wait.
    return poll(&p, 1, static_cast<int>(slice.count())) > 0 && (p.revents & (POLLHUP | POLLERR));
}

} // namespace mftest
