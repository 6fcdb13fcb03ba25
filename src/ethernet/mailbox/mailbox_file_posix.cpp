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

FileHandle keepIfRegular(int fd)
{
    struct stat st{};
    const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        closeFile(fd);
        return kNoFile;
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

int descriptor(FileHandle file) { return static_cast<int>(file); }

} // namespace

FileHandle openRegularForReading(const char *name)
{
    if (!nameIsRegularOrMissing(name))
        return kNoFile;
    return keepIfRegular(openWithoutWaiting(name, O_RDONLY));
}

FileHandle openRegularForWriting(const char *name)
{
    if (!nameIsRegularOrMissing(name))
        return kNoFile;
    // Emptied only once it is known to be a regular file.
    const FileHandle file = keepIfRegular(openWithoutWaiting(name, O_WRONLY | O_CREAT));
    if (file != kNoFile && ::ftruncate(descriptor(file), 0) != 0) {
        closeFile(file);
        return kNoFile;
    }
    return file;
}

int64_t fileLength(FileHandle file)
{
    struct stat st{};
    if (::fstat(descriptor(file), &st) != 0)
        return -1;
    return st.st_size;
}

int32_t readSome(FileHandle file, uint8_t *buffer, int32_t count)
{
    ssize_t got = -1;
    do
        got = ::read(descriptor(file), buffer, static_cast<size_t>(count));
    while (got < 0 && errno == EINTR);
    return static_cast<int32_t>(got);
}

// A short write is followed by another for the rest: the one after a full
// file system or a size limit reports why (ENOSPC, EFBIG).
bool writeAll(FileHandle file, const uint8_t *data, int32_t count)
{
    size_t left = static_cast<size_t>(count);
    while (left > 0) {
        const ssize_t put = ::write(descriptor(file), data, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        left -= static_cast<size_t>(put);
    }
    return true;
}

// Not retried: the descriptor is gone whatever close reports. A file
// system that writes late (NFS) reports its errors here, and after an EINTR
// nobody knows whether the bytes arrived.
bool closeFile(FileHandle file)
{
    return file == kNoFile || ::close(descriptor(file)) == 0;
}

} // namespace mf::mailbox
