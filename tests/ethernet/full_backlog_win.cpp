#include "full_backlog.h"
#include "raw_peer.h"

#include <winsock2.h>

namespace mftest {

namespace {

// Starts a connection without blocking; true when it completes within
// waitMs, false when the listener leaves it unanswered.
bool connects(SOCKET s, uint16_t port, int waitMs)
{
    u_long nonBlocking = 1;
    ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking);
    if (connectLoopback(static_cast<std::intptr_t>(s), port))
        return true;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval wait{0, waitMs * 1000};
    return select(0, nullptr, &writable, nullptr, &wait) == 1;
}

} // namespace

FullBacklogListener::FullBacklogListener()
{
    listener_ = listenOnLoopback(0, port_);
    if (listener_ == -1)
        return;
    // The system queues a connection or two beyond the backlog; after that
    // a connection attempt gets no answer.
    for (int i = 0; i < 16 && !full_; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        fillers_.push_back(static_cast<std::intptr_t>(s));
        full_ = !connects(s, port_, 200);
    }
}

// The listener's own start of Winsock ends last.
FullBacklogListener::~FullBacklogListener()
{
    for (const std::intptr_t s : fillers_)
        closesocket(static_cast<SOCKET>(s));
    closeSocket(listener_);
    if (listener_ != -1)
        WSACleanup();
}

} // namespace mftest
