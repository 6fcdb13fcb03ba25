// The host's POSIX port: its line settings on a real pty, and the errors of
// an open that cannot succeed.
#include "posix_serial_port.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using mfhost::PosixSerialPort;

// Opens a port with each frame and reads the tty back, to see both raw mode and the line settings
// in the kernel's own record.
TEST(PosixSerialPort, AppliesRawModeAndTheLineSettings)
{
    struct Case {
        const char *frame;
        speed_t speed;
        bool odd;
        bool twoStops;
    };
    const Case cases[] = {
        {"9600,8N1", B9600, false, false},
        {"19200,7E2", B19200, false, true},
        {"115200,8O1", B115200, true, false},
        {"1200,5N2", B1200, false, true},
    };
    for (const Case &c : cases) {
        mftest::PortOnPty p(QString::fromLatin1(c.frame));
        ASSERT_TRUE(p.port.isOpen()) << c.frame;
        termios tio{};
        ASSERT_EQ(::tcgetattr(p.port.descriptor(), &tio), 0);
        // With any of these set the tty would gather input into lines, echo it, or act on control
        // bytes such as 0x03.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.frame;
        // ICRNL would turn a carriage return into a newline, IXON would swallow the XON and XOFF
        // bytes, and ISTRIP would cut the eighth bit.
        EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | ISTRIP), 0u) << c.frame;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.frame;
        // A pty forces CS8 and clears PARENB whatever it is asked; the
        // rest of the line settings it keeps.
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.odd) << c.frame;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops) << c.frame;
        EXPECT_EQ(::cfgetospeed(&tio), c.speed) << c.frame;
        EXPECT_EQ(::cfgetispeed(&tio), c.speed) << c.frame;
        // The descriptor must be non-blocking, so that a read or write on it returns at once when
        // the tty is not ready.
        EXPECT_NE(::fcntl(p.port.descriptor(), F_GETFL) & O_NONBLOCK, 0) << c.frame;
    }
}

// Sends bytes that a terminal in its usual mode would change or act on: carriage return, 0x03,
// 0x7f, newline and NUL. They must reach the port as they are, and nothing may come back to the
// device.
TEST(PosixSerialPort, PassesBytesWithoutEchoOrLineBuffering)
{
    mftest::PortOnPty p;
    ASSERT_TRUE(p.port.isOpen());
    // No newline: a line-buffered pty would hold these back.
    p.pty.deviceSends(QByteArray("\r\x03\x7f\n\x00zz", 7));
    ASSERT_TRUE(mftest::waitCounted(p.port, 7));
    EXPECT_EQ(p.port.bytesAvailable(), 7);
    // The length is given because the NUL in fifth place would end a plain C string after four
    // bytes.
    EXPECT_EQ(p.port.readAll(), QByteArray("\r\x03\x7f\n\x00zz", 7));
    // What the device gets back is only what the port sent: no echo, no
    // newline translation.
    EXPECT_EQ(p.port.write("\n", 1), 1);
    // With output processing on, the newline would arrive as a carriage return and a newline.
    EXPECT_EQ(p.pty.deviceReceives(1), QByteArray("\n"));
    // An echo of the seven bytes sent earlier would turn up in the read above or in this one.
    EXPECT_EQ(p.pty.deviceDrains(), QByteArray());
}

TEST(PosixSerialPort, OpenThatFailsLeavesThePortClosedWithAClearText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QString text;
        QString says;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("ttyUSB9")),
         QStringLiteral("cannot open %1: No such file or directory")
             .arg(dir.filePath(QStringLiteral("ttyUSB9")))},
        {QStringLiteral("/dev/null,9600,8N1"), QStringLiteral("not a serial device: /dev/null")},
        {QStringLiteral("/dev/null,9601"), QStringLiteral("unsupported baud rate '9601'")},
        // BaudRateType has it, termios does not.
        {QStringLiteral("/dev/null,14400"),
         QStringLiteral("unsupported baud rate 14400 for /dev/null")},
    };
    PosixSerialPort port;
    for (const Case &c : cases) {
        EXPECT_FALSE(port.openPort(c.text)) << c.text.toStdString();
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.descriptor(), -1);
        EXPECT_TRUE(port.errorString().contains(c.says)) << port.errorString().toStdString();
    }
    PosixSerialPort unnamed;
    EXPECT_FALSE(unnamed.open(QIODevice::ReadWrite)) << "opened without a device";
    EXPECT_TRUE(unnamed.errorString().contains(QStringLiteral("no device name")));
    EXPECT_EQ(unnamed.lastError(), ulong{EINVAL});
}

// openPort does not go back to the old device when the new one fails: the port ends up closed and
// its count is zero.
TEST(PosixSerialPort, AFailedReopenClosesThePortThatWasOpen)
{
    mftest::PortOnPty p;
    ASSERT_TRUE(p.port.isOpen());
    EXPECT_FALSE(p.port.openPort(QStringLiteral("/nonexistent/tty")));
    EXPECT_FALSE(p.port.isOpen());
    EXPECT_EQ(p.port.bytesAvailable(), 0);
}

// Runs in a child that may not open the device: root by dropping to nobody
// first, since root opens anything.
int childOpens(const QString &path)
{
    // The drop to another user cannot be undone, so it happens in a child and the result comes
    // back as the exit code: 0 for a refusal with a clear text, 1 if the device opened, 2 for an
    // unclear text or a port left open, 3 if the drop failed.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        PosixSerialPort port;
        const bool opened = port.openPort(path);
        const bool clear = port.errorString().contains(QStringLiteral("Permission denied")) &&
                           port.errorString().contains(path);
        ::_exit(opened ? 1 : !clear || port.isOpen() ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code; -1 keeps that apart from the codes above.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixSerialPort, OpenWithoutPermissionFailsWithAClearText)
{
    mftest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // A pty slave belongs to its opener, readable by no one else.
    ASSERT_EQ(::chmod(pty.slavePath().toLocal8Bit().constData(), 0600), 0);
    // Without root the child would run as the pty's owner, whom mode 0600 lets in.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the pty as another user";
    const int result = childOpens(pty.slavePath());
    // Code 3 says nothing about the port, so it is told apart before the result is judged.
    ASSERT_NE(result, 3) << "cannot drop to nobody";
    EXPECT_EQ(result, 0) << (result == 1 ? "opened" : "failure text unclear");
}

} // namespace
