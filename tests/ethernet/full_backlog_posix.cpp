#include "full_backlog.h"
#include "raw_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mftest {

namespace {

// Starts a connection without blocking; true when it completes within
// waitMs, false when the listener leaves it unanswered.
bool connects(int fd, uint16_t port, int waitMs)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (connectLoopback(fd, port))
        return true;
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, waitMs) == 1;
}

} // namespace

FullBacklogListener::FullBacklogListener()
{
    listener_ = listenOnLoopback(0, port_);
    if (listener_ < 0)
        return;
    // The kernel queues a connection or two beyond the backlog; after that
    // a SYN is dropped and the client waits for a retransmission.
    for (int i = 0; i < 16 && !full_; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        fillers_.push_back(fd);
        full_ = !connects(fd, port_, 200);
    }
}

FullBacklogListener::~FullBacklogListener()
{
    for (const std::intptr_t fd : fillers_)
        close(static_cast<int>(fd));
    closeSocket(listener_);
}

} // namespace mftest
