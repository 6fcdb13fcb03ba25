// The four serial exports on a real pty, through a port built as a host of
// qextserialport 1.1 builds it: a POSIX platform class on 1.1's
// QextSerialBase, in raw mode on the pty's slave side, and QextSerialPort
// on top. The port must give the documented results and stay open and
// configured however often the exports use it.
#include "MacroFunction.h"
#include "qext11_serial_base.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using ByteCount = decltype(QByteArray().size());

// The platform class: settings only recorded, bytes through the tty.
class Posix_QextSerialPort : public QextSerialBase {
public:
    // The base's destructor does nothing and its close is pure, so the descriptor has to be
    // released here.
    ~Posix_QextSerialPort() override { close(); }

    void setBaudRate(BaudRateType rate) override { Settings.BaudRate = rate; }
    void setDataBits(DataBitsType bits) override { Settings.DataBits = bits; }
    void setParity(ParityType parity) override { Settings.Parity = parity; }
    void setStopBits(StopBitsType bits) override { Settings.StopBits = bits; }
    void setFlowControl(FlowType flow) override { Settings.FlowControl = flow; }
    void setTimeout(ulong sec, ulong millisec) override
    {
        Settings.Timeout_Sec = sec;
        Settings.Timeout_Millisec = millisec;
    }
    bool open(OpenMode mode) override
    {
        // Without O_NONBLOCK a read on an empty line could wait; O_NOCTTY keeps the pty from
        // becoming the test's controlling terminal.
        fd = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
            return false;
        ::cfmakeraw(&tio);
        // With VMIN and VTIME both zero, a read returns at once with whatever is there, even
        // nothing.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        // Unbuffered keeps QIODevice from holding bytes of its own, so the driver's count covers
        // everything not yet fetched. The device is marked open only once raw mode is set.
        return ::tcsetattr(fd, TCSANOW, &tio) == 0 && QIODevice::open(mode | Unbuffered);
    }
    void close() override
    {
        // Resetting fd makes a second call harmless: TearDown closes the port and the destructor
        // then does so again.
        QIODevice::close();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void flush() override {}
    qint64 size() const override { return waiting(); }
    // Overrides the base's non-const function, a slot separate from QIODevice's const function of
    // the same name.
    qint64 bytesAvailable() override { return waiting(); }
    void ungetChar(char) override {}
    void translateError(ulong) override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}
    ulong lineStatus() override { return 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const ssize_t got = ::read(fd, data, static_cast<size_t>(maxSize));
        // EAGAIN only means that nothing is waiting, so it becomes 0; other errors become -1.
        return got >= 0 ? got : errno == EAGAIN ? 0 : -1;
    }
    qint64 writeData(const char *data, qint64 maxSize) override
    {
        return ::write(fd, data, static_cast<size_t>(maxSize));
    }

private:
    qint64 waiting() const
    {
        int count = 0;
        // A closed port reports 0 without asking the driver about descriptor -1.
        if (!isOpen())
            return 0;
        return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
    }

    int fd = -1;
};

// The exports are handed pointers to this type; it adds nothing to the platform class.
class QextSerialPort : public Posix_QextSerialPort {};

namespace {

constexpr int kDeadlineMs = 5000;

class Qext11OnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        // The master plays the device. The port opens the slave a second time by its name, and the
        // test's own slave descriptor stays open until TearDown.
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        port.setPortName(QString::fromLocal8Bit(name));
        // These differ from construct()'s BAUD115200 and PAR_NONE, so an export that reset the
        // port would be caught by expectOpenAndConfigured.
        port.setBaudRate(BAUD19200);
        port.setParity(PAR_EVEN);
        port.setTimeout(0, 100);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
    }
    void TearDown() override
    {
        port.close();
        ::close(slave);
        ::close(master);
    }

    // Bytes sent by the device, once the port's driver counts them all.
    void deviceSends(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(master, bytes.constData(), static_cast<size_t>(bytes.size())),
                  bytes.size());
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        // The port's queue must be empty beforehand, since older bytes count towards the total and
        // would end the wait early.
        while (port.bytesAvailable() < bytes.size()) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the pty never counted the bytes";
            ::usleep(200);
        }
    }
    QByteArray deviceReceives(ByteCount count)
    {
        QByteArray got;
        char chunk[256];
        pollfd p{master, POLLIN, 0};
        // Ends when count is reached, on a read failure or after five seconds without data. A read
        // may take more than count, so surplus bytes show up in the caller's comparison.
        while (got.size() < count && ::poll(&p, 1, kDeadlineMs) > 0) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<ByteCount>(n));
        }
        return got;
    }

    void expectOpenAndConfigured()
    {
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(port.baudRate(), BAUD19200);
        EXPECT_EQ(port.parity(), PAR_EVEN);
    }

    int master = -1, slave = -1;
    QextSerialPort port;
};

TEST_F(Qext11OnPty, TheFourExportsGiveTheirResultsAndLeaveThePortAsItWas)
{
    // The explicit length 9 keeps the zero bytes, at which a plain string literal would be cut.
    const QByteArray answer("\x11\x03\x04\x00\x2a\x00\x07\x00\x00", 9);
    for (int round = 0; round < 3; ++round) {
        const uint8_t request[] = {0x11, 0x03, 0x00, 0x00, 0x00, 0x02};
        EXPECT_EQ(sendToCom(&port, nullptr, 0, request, 6), 1);
        EXPECT_EQ(deviceReceives(6), QByteArray(reinterpret_cast<const char *>(request), 6));

        deviceSends(answer);
        EXPECT_EQ(comByteAvailable(&port, nullptr, 0), answer.size()) << "round " << round;
        std::vector<uint8_t> room(64, 0xEE);
        // The port goes second with index 1 here, while the other exports get it first with index
        // 0.
        ASSERT_EQ(getFromCom(nullptr, &port, 1, room.data()), answer.size());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(room.data()), answer.size()), answer);
        // Nine bytes fill room[0] to room[8], so room[9] must still hold the filler.
        EXPECT_EQ(room[static_cast<size_t>(answer.size())], 0xEE);

        // Leaves five unread bytes for comClear to drop; the next round also relies on the queue
        // being empty.
        deviceSends("stale");
        comClear(&port, nullptr, 0);
        EXPECT_EQ(comByteAvailable(&port, nullptr, 0), 0);
        expectOpenAndConfigured();
    }
}

} // namespace
