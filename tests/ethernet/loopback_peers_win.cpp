/*
 * Echoes back whatever TCP clients send on loopback, using Winsock calls on one background thread.
 * The constructor opens the listener and then starts serve, whose poll list holds the listener at
 * index 0 and the connections after it. Counts raised in that loop are what the test's thread can
 * watch while it runs, and the destructor ends the loop before it tears down the socket and
 * Winsock.
 */
#include "loopback_peers.h"
#include "raw_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

namespace mftest {

LoopbackPeers::LoopbackPeers()
{
    listener_ = listenOnLoopback(256, port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackPeers::~LoopbackPeers()
{
    stopping_ = true;
    thread_.join();
    closeSocket(listener_);
    // Last, because closing the listener still needs Winsock running.
    WSACleanup();
}

bool LoopbackPeers::allClosed(std::chrono::milliseconds limit) const
{
    // A steady clock keeps the limit right if the system time is changed; a limit of zero gives a
    // single check.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (open() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return open() == 0;
}

void LoopbackPeers::serve()
{
    std::vector<WSAPOLLFD> fds{{static_cast<SOCKET>(listener_), POLLRDNORM, 0}};
    std::vector<char> buffer(1 << 16);
    while (!stopping_) {
        // The 10 ms timeout bounds how long a stop can go unnoticed while no socket is active.
        if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), 10) <= 0)
            continue;
        if (fds[0].revents & POLLRDNORM) {
            const SOCKET fd = static_cast<SOCKET>(acceptOn(
                static_cast<std::intptr_t>(fds[0].fd)));
            // SOCKET is unsigned, so a failed accept can't be told by its sign.
            if (fd != INVALID_SOCKET) {
                const BOOL one = TRUE;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one),
                           sizeof one);
                fds.push_back({fd, POLLRDNORM, 0});
                ++accepted_;
            }
        }
        // A connection accepted in this round has revents 0, so it is first read after the next
        // poll.
        for (size_t i = 1; i < fds.size();) {
            bool over = false;
            if (fds[i].revents) {
                const int n = recv(fds[i].fd, buffer.data(), static_cast<int>(buffer.size()), 0);
                over = n <= 0;
                if (n > 0) {
                    received_ += n;
                    over = ::send(fds[i].fd, buffer.data(), n, 0) != n;
                }
            }
            if (over) {
                closesocket(fds[i].fd);
                ++closed_;
                // i is not advanced after this, so the entry moved in from the end is not skipped.
                fds[i] = fds.back();
                fds.pop_back();
            } else {
                fds[i].revents = 0;
                ++i;
            }
        }
    }
    for (size_t i = 1; i < fds.size(); ++i)
        closesocket(fds[i].fd);
}

} // namespace mftest
