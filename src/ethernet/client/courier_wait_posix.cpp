#include "ethernet/client/courier_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace mf {

bool CourierWait::open()
{
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    in_ = ends[0];
    out_ = ends[1];
    return true;
}

void CourierWait::close()
{
    ::close(static_cast<int>(in_));
    ::close(static_cast<int>(out_));
    in_ = out_ = kNoSocket;
}

void CourierWait::wake()
{
    // A full pipe already holds a wake.
    const char one = 1;
    (void)!write(static_cast<int>(out_), &one, 1);
}

void CourierWait::wait(std::vector<Watch> &watches, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(watches.size() + 1);
    // The pipe takes slot 0, which is why watches[i] is answered by fds[i + 1]. poll passes over a
    // negative descriptor, so kNoSocket reports nothing yet keeps its slot.
    fds.push_back(pollfd{static_cast<int>(in_), POLLIN, 0});
    for (const Watch &w : watches) {
        const short events = static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
        fds.push_back(pollfd{static_cast<int>(w.socket), events, 0});
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    char scrap[64];
    // Wakes that piled up are taken together; the non-blocking read ends the loop once the pipe is
    // empty.
    while (read(static_cast<int>(in_), scrap, sizeof scrap) > 0) {
    }
    for (std::size_t i = 0; i < watches.size(); ++i) {
        const short got = fds[i + 1].revents;
        const bool failed = (got & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        watches[i].readable = failed || (got & POLLIN) != 0;
        watches[i].writable = failed || (got & POLLOUT) != 0;
    }
}

} // namespace mf
