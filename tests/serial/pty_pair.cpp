/*
 * Plays the device end of a serial line on the master of a pty, while the port under test uses the
 * slave. The master is non-blocking, so the send and receive loops try first and poll when the
 * call would block. Those waits share one deadline fixed at the start, so many small steps cannot
 * stretch it.
 */
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace mftest {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit.
int msLeft(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// An interrupted poll is repeated with the time still left. True can also mean an error or hang-up
// on fd; the caller's next read or write shows which.
bool waitFor(int fd, short events, Clock::time_point end)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, msLeft(end));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

PtyPair::PtyPair()
{
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        master_ = slave_ = -1;
        return;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPair::deviceSends(const QByteArray &bytes) const
{
    const auto end = Clock::now() + kDeadline;
    ByteCount done = 0;
    // A write may take part of the bytes, so each pass goes on from done.
    while (done < bytes.size()) {
        const ssize_t put = ::write(master_, bytes.constData() + done,
                                    static_cast<size_t>(bytes.size() - done));
        if (put > 0)
            done += static_cast<ByteCount>(put);
        else if (errno != EAGAIN && errno != EINTR)
            break;
        else if (!waitFor(master_, POLLOUT, end))
            break;
    }
    ASSERT_EQ(done, bytes.size()) << "the port side stopped taking bytes";
}

// May return more than count, since a read takes up to 4096 bytes at once, and fewer at the
// deadline.
QByteArray PtyPair::deviceReceives(ByteCount count) const
{
    const auto end = Clock::now() + kDeadline;
    QByteArray got;
    char chunk[4096];
    while (got.size() < count) {
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, static_cast<ByteCount>(n));
        else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !waitFor(master_, POLLIN, end))
            break;
    }
    return got;
}

QByteArray PtyPair::deviceDrains() const
{
    QByteArray got;
    char chunk[4096];
    ssize_t n = 0;
    // Ends when the empty non-blocking master makes read return -1.
    while ((n = ::read(master_, chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<ByteCount>(n));
    return got;
}

PortOnPty::PortOnPty(const QString &frame)
{
    // The port stays closed here, which callers see by isOpen().
    if (!pty.ok())
        return;
    const QString text = pty.slavePath() + QLatin1Char(',') + frame;
    EXPECT_TRUE(port.openPort(text)) << port.errorString().toStdString();
    // From here on the port's descriptor keeps the slave side alive.
    ::close(pty.slave_);
    // Keeps ~PtyPair from closing the same number again, which might by then belong to another
    // file.
    pty.slave_ = -1;
}

bool waitCounted(mfhost::PosixSerialPort &port, qint64 count)
{
    const auto end = Clock::now() + kDeadline;
    while (port.bytesAvailable() < count) {
        if (Clock::now() >= end)
            return false;
        // The count grows when the pty pushes queued input; nothing to poll.
        ::usleep(200);
    }
    return true;
}

bool waitReadable(const mfhost::PosixSerialPort &port)
{
    return waitFor(port.descriptor(), POLLIN, Clock::now() + kDeadline);
}

// The i / 251 term breaks the 256-byte period: byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1
// with seed 0, so a lost block of 256 still shows.
QByteArray patternBytes(ByteCount size, int seed)
{
    QByteArray bytes(size, '\0');
    for (ByteCount i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

} // namespace mftest
