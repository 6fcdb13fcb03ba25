// The host's POSIX port through the QextSerialBase interface, on real ptys:
// line settings reaching the tty, what a tty cannot do, open modes, the
// write timeout, and the operations that need an open port.
#include "posix_serial_port.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <termios.h>

namespace {

using mfhost::PosixSerialPort;
using mftest::PortOnPty;

// Asks the kernel through the port's own descriptor on each call, so a result shows the tty as it
// is now and goes stale after the next setter. If tcgetattr fails, the test is marked failed but
// runs on with a zeroed termios, not with garbage.
termios lineOf(const PosixSerialPort &port)
{
    termios tio{};
    EXPECT_EQ(::tcgetattr(port.descriptor(), &tio), 0);
    return tio;
}

// True only if every bit in flag is set: PARODD | CMSPAR needs both. The negation therefore means
// "at least one is missing", which is why the parity cases test for a missing bit one flag at a
// time.
bool cflag(const termios &tio, tcflag_t flag) { return (tio.c_cflag & flag) == flag; }
// termios keeps output and input speed apart, so a setter that changed just one direction fails
// here.
bool speedIs(const termios &tio, speed_t speed)
{
    return ::cfgetospeed(&tio) == speed && ::cfgetispeed(&tio) == speed;
}

// Each case runs one setter on an open port, then looks for the result twice: in the termios read
// back from the tty and in the port's own getter. Either one alone could be right while the other
// was left behind.
TEST(PosixPortInterface, EachSetterReachesTheOpenTtyAndTheRecord)
{
    struct Case {
        const char *what;
        std::function<void(PosixSerialPort &)> set;
        std::function<bool(const termios &)> onTty;
        std::function<bool(const PosixSerialPort &)> recorded;
    };
    // A pty forces CS8 and clears PARENB whatever it is asked, and refuses a
    // change of data bits alone: those show in the record only, below.
    const Case cases[] = {
        {"57600 baud", [](PosixSerialPort &p) { p.setBaudRate(BAUD57600); },
         [](const termios &t) { return speedIs(t, B57600); },
         [](const PosixSerialPort &p) { return p.baudRate() == BAUD57600; }},
        {"50 baud", [](PosixSerialPort &p) { p.setBaudRate(BAUD50); },
         [](const termios &t) { return speedIs(t, B50); },
         [](const PosixSerialPort &p) { return p.baudRate() == BAUD50; }},
        {"odd parity", [](PosixSerialPort &p) { p.setParity(PAR_ODD); },
         [](const termios &t) { return cflag(t, PARODD) && !cflag(t, CMSPAR); },
         [](const PosixSerialPort &p) { return p.parity() == PAR_ODD; }},
        {"mark parity", [](PosixSerialPort &p) { p.setParity(PAR_MARK); },
         [](const termios &t) { return cflag(t, PARODD | CMSPAR); },
         [](const PosixSerialPort &p) { return p.parity() == PAR_MARK; }},
        {"space parity", [](PosixSerialPort &p) { p.setParity(PAR_SPACE); },
         [](const termios &t) { return !cflag(t, PARODD) && cflag(t, CMSPAR); },
         [](const PosixSerialPort &p) { return p.parity() == PAR_SPACE; }},
        {"two stop bits", [](PosixSerialPort &p) { p.setStopBits(STOP_2); },
         [](const termios &t) { return cflag(t, CSTOPB); },
         [](const PosixSerialPort &p) { return p.stopBits() == STOP_2; }},
        {"hardware flow control", [](PosixSerialPort &p) { p.setFlowControl(FLOW_HARDWARE); },
         [](const termios &t) { return cflag(t, CRTSCTS) && (t.c_iflag & IXON) == 0; },
         [](const PosixSerialPort &p) { return p.flowControl() == FLOW_HARDWARE; }},
        {"XON/XOFF flow control", [](PosixSerialPort &p) { p.setFlowControl(FLOW_XONXOFF); },
         [](const termios &t) {
             // Both bits are compared, not just tested for non-zero, since IXON without IXOFF
             // would be flow control in one direction only.
             return !cflag(t, CRTSCTS) && (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
         },
         [](const PosixSerialPort &p) { return p.flowControl() == FLOW_XONXOFF; }},
    };
    for (const Case &c : cases) {
        // A new pty for each case, so a flag left by an earlier one cannot make a later one pass:
        // PARODD from odd parity would already be half of mark parity.
        PortOnPty p;
        ASSERT_TRUE(p.port.isOpen());
        c.set(p.port);
        EXPECT_EQ(p.port.lastError(), 0u) << c.what << ": " << p.port.errorString().toStdString();
        const termios tio = lineOf(p.port);
        EXPECT_TRUE(c.onTty(tio)) << c.what;
        EXPECT_TRUE(c.recorded(p.port)) << c.what;
        // tcsetattr replaces the whole termios, so a setter that built it from anything but the
        // raw settings would bring back line buffering, echo or signal characters.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.what << ": raw mode lost";
    }
}

// A refused setting must change neither side: the record still answers with the old value, the tty
// still runs at it, and the port stays open with EINVAL and a text naming the device.
TEST(PosixPortInterface, ASettingATtyCannotTakeLeavesTtyAndRecordAsTheyWere)
{
    // says is the message up to the device path, which differs from run to run; the loop adds a
    // space and the slave's path before comparing.
    struct Case {
        std::function<void(PosixSerialPort &)> set;
        const char *says;
    };
    const Case cases[] = {
        {[](PosixSerialPort &p) { p.setBaudRate(BAUD14400); }, "unsupported baud rate 14400 for"},
        {[](PosixSerialPort &p) { p.setBaudRate(BAUD56000); }, "unsupported baud rate 56000 for"},
        {[](PosixSerialPort &p) { p.setBaudRate(BAUD76800); }, "unsupported baud rate 76800 for"},
        {[](PosixSerialPort &p) { p.setBaudRate(BAUD128000); },
         "unsupported baud rate 128000 for"},
        {[](PosixSerialPort &p) { p.setBaudRate(BAUD256000); },
         "unsupported baud rate 256000 for"},
        {[](PosixSerialPort &p) { p.setStopBits(STOP_1_5); }, "no 1.5 stop bits on"},
    };
    for (const Case &c : cases) {
        // Starts at 19200 rather than the default 9600, so falling back to the defaults would show
        // up as well as taking the bad value.
        PortOnPty p(QStringLiteral("19200,8N1"));
        ASSERT_TRUE(p.port.isOpen());
        c.set(p.port);
        EXPECT_EQ(p.port.lastError(), ulong{EINVAL}) << c.says;
        const QString says = QString::fromLatin1(c.says) + QLatin1Char(' ') + p.pty.slavePath();
        EXPECT_TRUE(p.port.errorString().contains(says)) << p.port.errorString().toStdString();
        EXPECT_EQ(p.port.baudRate(), BAUD19200) << c.says;
        EXPECT_EQ(p.port.stopBits(), STOP_1) << c.says;
        const termios tio = lineOf(p.port);
        EXPECT_TRUE(speedIs(tio, B19200)) << c.says;
        EXPECT_FALSE(cflag(tio, CSTOPB)) << c.says;
        EXPECT_TRUE(p.port.isOpen()) << c.says;
    }
}

// Setters called on a closed port can only record; open() has to carry the whole record to the tty
// in one go.
TEST(PosixPortInterface, OpenAppliesWhatWasSetBeforeAndClearsTheLastError)
{
    mftest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PosixSerialPort port(pty.slavePath());
    port.setBaudRate(BAUD1200);
    port.setDataBits(DATA_7);
    port.setParity(PAR_EVEN);
    port.setStopBits(STOP_2);
    port.setFlowControl(FLOW_XONXOFF);
    // Refused even while closed. It leaves 1200 in the record, as the speed after opening shows,
    // and an error for open() to clear.
    port.setBaudRate(BAUD256000);
    ASSERT_EQ(port.lastError(), ulong{EINVAL});

    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    EXPECT_EQ(port.lastError(), 0u);
    const termios tio = lineOf(port);
    EXPECT_TRUE(speedIs(tio, B1200));
    EXPECT_TRUE(cflag(tio, CSTOPB));
    EXPECT_NE(tio.c_iflag & IXON, 0u);
    // The 7 and the E can be checked only in the record, because a pty keeps neither data bits nor
    // PARENB.
    EXPECT_EQ(QString::fromStdString(mfhost::serialSettingsText(port.settings())),
              pty.slavePath() + QStringLiteral(",1200,7E2"));

    // The text form sets the line, not the flow control.
    ASSERT_TRUE(port.openPort(pty.slavePath() + QStringLiteral(",9600,8N1")));
    // openPort() was called on a port already open: the speed moves from 1200 to 9600, while
    // XON/XOFF from the earlier setter is applied again.
    EXPECT_TRUE(speedIs(lineOf(port), B9600));
    EXPECT_NE(lineOf(port).c_iflag & IXON, 0u);
    EXPECT_EQ(port.flowControl(), FLOW_XONXOFF);
}

TEST(PosixPortInterface, OpensForTheAccessAskedAndNothingElse)
{
    // opened is what openMode() must report afterwards: the access asked for plus Unbuffered, with
    // Text and Append dropped.
    struct Case {
        QIODevice::OpenMode mode;
        int access;
        QIODevice::OpenMode opened;
    };
    const Case cases[] = {
        {QIODevice::ReadOnly, O_RDONLY, QIODevice::ReadOnly | QIODevice::Unbuffered},
        {QIODevice::WriteOnly, O_WRONLY, QIODevice::WriteOnly | QIODevice::Unbuffered},
        {QIODevice::ReadWrite | QIODevice::Text | QIODevice::Append, O_RDWR,
         QIODevice::ReadWrite | QIODevice::Unbuffered},
    };
    for (const Case &c : cases) {
        mftest::PtyPair pty;
        ASSERT_TRUE(pty.ok());
        PosixSerialPort port(pty.slavePath());
        ASSERT_TRUE(port.open(c.mode)) << port.errorString().toStdString();
        // The mask leaves just the access mode, without flags such as O_NONBLOCK. It has to be an
        // equality, since O_RDONLY is 0 and cannot be tested as a bit.
        EXPECT_EQ(::fcntl(port.descriptor(), F_GETFL) & O_ACCMODE, c.access);
        EXPECT_EQ(port.openMode(), c.opened);
    }
    mftest::PtyPair pty;
    PosixSerialPort port(pty.slavePath());
    // The port has a device name, so the refusal comes from the mode, as the text checked below
    // confirms.
    EXPECT_FALSE(port.open(QIODevice::NotOpen));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lastError(), ulong{EINVAL});
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("neither reading nor writing")));
}

TEST(PosixPortInterface, ABytePutBackIsCountedAndReadFirst)
{
    PortOnPty p;
    ASSERT_TRUE(p.port.isOpen());
    p.pty.deviceSends("bc");
    // Bytes written on the device side may take a moment to reach the slave; counting earlier
    // could find fewer than two.
    ASSERT_TRUE(mftest::waitCounted(p.port, 2));
    // Put back without having been read first. The counts must add it to what the tty holds, 1 + 2
    // = 3, and readAll() must return it ahead of "bc".
    p.port.ungetChar('a');
    EXPECT_EQ(p.port.bytesAvailable(), 3);
    EXPECT_EQ(p.port.size(), 3);
    EXPECT_FALSE(p.port.atEnd());
    EXPECT_EQ(p.port.readAll(), QByteArray("abc"));
    EXPECT_TRUE(p.port.atEnd());
}

TEST(PosixPortInterface, AWriteGivesUpAfterTheTimeoutWhenTheDeviceTakesNothing)
{
    PortOnPty p;
    ASSERT_TRUE(p.port.isOpen());
    // Zero seconds plus 200 milliseconds.
    p.port.setTimeout(0, 200);
    // Far more than a pty holds while its device side reads nothing.
    const QByteArray bytes = mftest::patternBytes(1 << 20);
    QElapsedTimer clock;
    clock.start();
    const qint64 taken = p.port.write(bytes);
    const qint64 elapsed = clock.elapsed();
    // A timed-out write returns the part that was accepted, not -1; the timeout itself shows in
    // lastError().
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, bytes.size());
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 5000) << "waited past the timeout";
    EXPECT_EQ(p.port.lastError(), ulong{ETIMEDOUT});
    EXPECT_TRUE(p.port.errorString().contains(QStringLiteral("takes no bytes")));
    // Drained only after the write has returned, as reading earlier would make room and let it go
    // on. Comparing inside EXPECT_TRUE keeps a failure from printing both byte arrays.
    EXPECT_TRUE(p.pty.deviceDrains() == bytes.left(static_cast<mftest::ByteCount>(taken)))
        << "the device did not get exactly the bytes taken";
}

// Every setting starts away from its default, so each one has to be put back, in the record and on
// the tty, without closing the port.
TEST(PosixPortInterface, ConstructPutsTheDefaultsBackOnTheOpenTty)
{
    PortOnPty p(QStringLiteral("115200,7O2"));
    ASSERT_TRUE(p.port.isOpen());
    // Set separately because the settings text carries no flow control; for the same reason it is
    // checked on its own after construct().
    p.port.setFlowControl(FLOW_HARDWARE);
    p.port.construct();
    EXPECT_TRUE(p.port.isOpen());
    EXPECT_EQ(QString::fromStdString(mfhost::serialSettingsText(p.port.settings())),
              p.pty.slavePath() + QStringLiteral(",9600,8N1"));
    EXPECT_EQ(p.port.flowControl(), FLOW_OFF);
    const termios tio = lineOf(p.port);
    EXPECT_TRUE(speedIs(tio, B9600));
    EXPECT_FALSE(cflag(tio, CSTOPB) || cflag(tio, PARODD) || cflag(tio, CRTSCTS));
}

// The cases share one port, so a non-zero lastError() might be left from the case before. The text
// tells them apart, as each call has its own wording.
TEST(PosixPortInterface, ModemLinesAPtyLacksFailWithAClearText)
{
    PortOnPty p;
    ASSERT_TRUE(p.port.isOpen());
    struct Case {
        std::function<void(PosixSerialPort &)> call;
        const char *says;
    };
    const Case cases[] = {
        {[](PosixSerialPort &port) { port.setDtr(true); }, "cannot raise DTR on"},
        {[](PosixSerialPort &port) { port.setRts(false); }, "cannot drop RTS on"},
        {[](PosixSerialPort &port) { EXPECT_EQ(port.lineStatus(), 0u); },
         "cannot read the modem lines of"},
    };
    for (const Case &c : cases) {
        c.call(p.port);
        EXPECT_NE(p.port.lastError(), 0u) << c.says;
        const QString says = QString::fromLatin1(c.says) + QLatin1Char(' ') + p.pty.slavePath();
        EXPECT_TRUE(p.port.errorString().contains(says)) << p.port.errorString().toStdString();
        EXPECT_TRUE(p.port.isOpen());
    }
    // Given an errno directly, the port's text becomes the system's message alone, without a
    // device path, hence the equality.
    p.port.translateError(ENOENT);
    EXPECT_EQ(p.port.errorString(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST(PosixPortInterface, WhatNeedsAnOpenPortFailsOnAClosedOne)
{
    const std::function<void(PosixSerialPort &)> calls[] = {
        [](PosixSerialPort &port) { port.flush(); },
        [](PosixSerialPort &port) { port.setDtr(); },
        [](PosixSerialPort &port) { port.setRts(); },
        [](PosixSerialPort &port) { EXPECT_EQ(port.lineStatus(), 0u); },
        [](PosixSerialPort &port) { port.ungetChar('x'); },
    };
    // A new port for each call, so EBADF can come only from that call. Constructing with a name
    // opens nothing, and the device need not exist.
    for (const auto &call : calls) {
        PosixSerialPort port(QStringLiteral("/dev/ttyUSB0"));
        call(port);
        EXPECT_EQ(port.lastError(), ulong{EBADF}) << port.errorString().toStdString();
        EXPECT_TRUE(port.errorString().contains(QStringLiteral("/dev/ttyUSB0: the port is not open")))
            << port.errorString().toStdString();
        // Matters most after ungetChar('x'): the refused byte must not be kept and counted.
        EXPECT_EQ(port.bytesAvailable(), 0);
        EXPECT_TRUE(port.atEnd());
    }
}

} // namespace
