/*
 * Stops device threads through a pipe that waitFor polls beside the device's own descriptor; the
 * byte is never read back, so once raised, every later wait returns Stopped.
 */
#include "simulated_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mfsim {

StopSignal::StopSignal()
{
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw DeviceError(std::string("cannot make a pipe: ") + std::strerror(errno));
}

StopSignal::~StopSignal()
{
    close(fds_[0]);
    close(fds_[1]);
}

void StopSignal::raise()
{
    const char byte = 1;
    // The pipe only ever needs one byte in it; a full pipe is raised already.
    [[maybe_unused]] const ssize_t written = write(fds_[1], &byte, 1);
}

Wait waitFor(int fd, const StopSignal &stop, int timeoutMs, bool writable)
{
    pollfd fds[2] = {{fd, static_cast<short>(writable ? POLLOUT : POLLIN), 0},
                     {stop.fd(), POLLIN, 0}};
    int ready = 0;
    do
        ready = poll(fds, 2, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // Tested before fd, so steady traffic cannot hold off a stop.
    if (ready > 0 && fds[1].revents != 0)
        return Wait::Stopped;
    // Hang-ups and errors on fd count as Ready too; the caller's next call on it reports them.
    if (ready > 0)
        return Wait::Ready;
    return ready == 0 ? Wait::TimedOut : Wait::Stopped;
}

} // namespace mfsim
