/*
 * Echoes back whatever TCP clients send on loopback, from one background thread. The constructor
 * opens the listener and starts serve, which polls the listener and its connections together and
 * counts accepts, bytes and closes. The test's thread follows those counts through allClosed, and
 * the destructor stops the loop before it releases the listener.
 */
#include "loopback_peers.h"
#include "raw_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace mftest {

LoopbackPeers::LoopbackPeers()
{
    // The listener must exist before the thread starts, since serve copies it into its poll list
    // first.
    listener_ = listenOnLoopback(256, port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackPeers::~LoopbackPeers()
{
    stopping_ = true;
    // Joined before the close, so the thread never polls a closed descriptor; an idle loop sees
    // stopping_ within about 10 ms.
    thread_.join();
    closeSocket(listener_);
}

bool LoopbackPeers::allClosed(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (open() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return open() == 0;
}

void LoopbackPeers::serve()
{
    std::vector<pollfd> fds{{static_cast<int>(listener_), POLLIN, 0}};
    std::vector<char> buffer(1 << 16);
    while (!stopping_) {
        if (poll(fds.data(), fds.size(), 10) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int fd = static_cast<int>(acceptOn(fds[0].fd));
            if (fd >= 0) {
                const int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                fds.push_back({fd, POLLIN, 0});
                ++accepted_;
            }
        }
        for (size_t i = 1; i < fds.size();) {
            bool over = false;
            // A hangup or error also sets revents, and the read then reports it as 0 or -1.
            if (fds[i].revents) {
                const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
                over = n <= 0;
                if (n > 0) {
                    received_ += n;
                    over = write(fds[i].fd, buffer.data(), static_cast<size_t>(n)) != n;
                }
            }
            if (over) {
                close(fds[i].fd);
                ++closed_;
                // The last entry fills the gap and i stays put: with entries 0 to 3, closing 1
                // moves 3 into slot 1, which is looked at next.
                fds[i] = fds.back();
                fds.pop_back();
            } else {
                fds[i].revents = 0;
                ++i;
            }
        }
    }
    // Connections still open at the stop are closed here without raising closed_.
    for (size_t i = 1; i < fds.size(); ++i)
        close(fds[i].fd);
}

} // namespace mftest
