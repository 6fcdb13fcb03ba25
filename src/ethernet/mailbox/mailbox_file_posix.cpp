#include "ethernet/mailbox/mailbox_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mf::mailbox {

namespace {

// The name is looked at before it is opened, so that a device is never
// opened at all; the descriptor is looked at after, in case the name changed
// in between. O_NONBLOCK keeps the open of a FIFO from waiting for its other
// side; it is cleared again for the regular file.
bool nameIsRegularOrMissing(const char *name)
{
    struct stat st{};
    if (::stat(name, &st) == 0)
        return S_ISREG(st.st_mode);
    return errno == ENOENT;
}

int keepIfRegular(int fd)
{
    struct stat st{};
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        closeDescriptor(fd);
        return -1;
    }
    return fd;
}

int openWithoutWaiting(const char *name, int flags)
{
    int fd = -1;
    do
        fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

int openRegularForReading(const char *name)
{
    if (!nameIsRegularOrMissing(name))
        return -1;
    return keepIfRegular(openWithoutWaiting(name, O_RDONLY));
}

int openRegularForWriting(const char *name)
{
    if (!nameIsRegularOrMissing(name))
        return -1;
    // Emptied only once it is known to be a regular file.
    const int fd = keepIfRegular(openWithoutWaiting(name, O_WRONLY | O_CREAT));
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        closeDescriptor(fd);
        return -1;
    }
    return fd;
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace mf::mailbox
