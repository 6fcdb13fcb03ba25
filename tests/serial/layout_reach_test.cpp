// The serial exports against a port built on qextserialport 1.1's own
// declaration, as a host of that release builds it: a platform class that
// implements the base (here one that records each virtual function it is
// asked for) and QextSerialPort on top, adding nothing. The library must
// reach the base's non-const bytesAvailable() for comByteAvailable and
// nothing else, and the transfers only the QIODevice operations they name.
#include "MacroFunction.h"
#include "qext11_serial_base.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using ByteCount = decltype(QByteArray().size());
using Reached = std::vector<std::string>;

// The port classes outside any namespace, as in a host, so that the
// QextSerialPort MacroFunction.h names is this one.
class RecordingPlatformPort : public QextSerialBase {
public:
    QByteArray pending, written;
    mutable Reached reached;

    void setBaudRate(BaudRateType rate) override
    {
        note("setBaudRate");
        Settings.BaudRate = rate;
    }
    void setDataBits(DataBitsType bits) override
    {
        note("setDataBits");
        Settings.DataBits = bits;
    }
    void setParity(ParityType parity) override
    {
        note("setParity");
        Settings.Parity = parity;
    }
    void setStopBits(StopBitsType bits) override
    {
        note("setStopBits");
        Settings.StopBits = bits;
    }
    void setFlowControl(FlowType flow) override
    {
        note("setFlowControl");
        Settings.FlowControl = flow;
    }
    void setTimeout(ulong sec, ulong millisec) override
    {
        note("setTimeout");
        Settings.Timeout_Sec = sec;
        Settings.Timeout_Millisec = millisec;
    }
    void construct() override { note("construct"), QextSerialBase::construct(); }
    void setPortName(const QString &name) override
    {
        note("setPortName");
        QextSerialBase::setPortName(name);
    }
    QString portName() const override { return note("portName"), QextSerialBase::portName(); }
    BaudRateType baudRate() const override
    {
        return note("baudRate"), QextSerialBase::baudRate();
    }
    DataBitsType dataBits() const override
    {
        return note("dataBits"), QextSerialBase::dataBits();
    }
    ParityType parity() const override { return note("parity"), QextSerialBase::parity(); }
    StopBitsType stopBits() const override
    {
        return note("stopBits"), QextSerialBase::stopBits();
    }
    FlowType flowControl() const override
    {
        return note("flowControl"), QextSerialBase::flowControl();
    }
    bool open(OpenMode mode) override { return note("open"), QIODevice::open(mode); }
    bool isSequential() const override { return note("isSequential"), true; }
    void close() override { note("close"), QIODevice::close(); }
    void flush() override { note("flush"); }
    qint64 size() const override { return note("size"), pending.size(); }
    qint64 bytesAvailable() override { return note("bytesAvailable"), pending.size(); }
    bool atEnd() const override { return note("atEnd"), pending.isEmpty(); }
    void ungetChar(char c) override { note("ungetChar"), pending.prepend(c); }
    qint64 readLine(char *data, qint64 maxSize) override
    {
        return note("readLine"), QextSerialBase::readLine(data, maxSize);
    }
    ulong lastError() const override { return note("lastError"), lastErr; }
    void translateError(ulong) override { note("translateError"); }
    void setDtr(bool) override { note("setDtr"); }
    void setRts(bool) override { note("setRts"); }
    ulong lineStatus() override { return note("lineStatus"), 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        note("readData");
        const auto n = static_cast<ByteCount>(std::min<qint64>(maxSize, pending.size()));
        std::copy_n(pending.constData(), n, data);
        pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 maxSize) override
    {
        note("writeData");
        written.append(data, static_cast<ByteCount>(maxSize));
        return maxSize;
    }

private:
    void note(const char *name) const { reached.emplace_back(name); }
};

// What the host creates and passes.
class QextSerialPort : public RecordingPlatformPort {};

namespace {

class LayoutReach : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
        port.setPortName(QString::fromLatin1("/dev/ttyS1"));
        port.setBaudRate(BAUD19200);
        port.setParity(PAR_EVEN);
        port.setFlowControl(FLOW_OFF);
        port.reached.clear();
    }

    QextSerialPort *hostPort() { return &port; }

    // Open and configured as the host left it: none of the base's own
    // functions (construct() would reset both) has run.
    void expectPortAsTheHostLeftIt()
    {
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(port.openMode(), QIODevice::ReadWrite);
        port.reached.clear();
        EXPECT_EQ(port.baudRate(), BAUD19200);
        EXPECT_EQ(port.parity(), PAR_EVEN);
        EXPECT_EQ(port.flowControl(), FLOW_OFF);
        EXPECT_EQ(port.portName(), QString::fromLatin1("/dev/ttyS1"));
    }

    QextSerialPort port;
};

TEST_F(LayoutReach, ComByteAvailableReachesBytesAvailableAndNothingElse)
{
    port.pending = QByteArray("abc\0e", 5);
    EXPECT_EQ(comByteAvailable(hostPort(), nullptr, 0), 5);
    EXPECT_EQ(port.reached, Reached{"bytesAvailable"});
    port.reached.clear();
    port.pending.clear();
    EXPECT_EQ(comByteAvailable(nullptr, hostPort(), 1), 0);
    EXPECT_EQ(port.reached, Reached{"bytesAvailable"});
    expectPortAsTheHostLeftIt();
}

// Of the port's own functions a transfer reaches readData() or writeData(),
// and isSequential(), which QIODevice's read() and write() ask at
// QIODevice's own slot; nothing at a slot that QextSerialBase adds.
bool onlyTransfers(const Reached &reached)
{
    return std::all_of(reached.begin(), reached.end(), [](const std::string &name) {
        return name == "readData" || name == "writeData" || name == "isSequential";
    });
}

bool reaches(const Reached &reached, const char *name)
{
    return std::find(reached.begin(), reached.end(), name) != reached.end();
}

TEST_F(LayoutReach, TheTransfersReachOnlyReadDataAndWriteData)
{
    const uint8_t frame[] = {1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
    EXPECT_EQ(sendToCom(hostPort(), nullptr, 0, frame, 8), 1);
    EXPECT_EQ(port.written, QByteArray(reinterpret_cast<const char *>(frame), 8));
    EXPECT_TRUE(reaches(port.reached, "writeData"));
    EXPECT_TRUE(onlyTransfers(port.reached)) << ::testing::PrintToString(port.reached);

    port.reached.clear();
    port.pending = QByteArray("\x01\x03\x04\0\x2a\0\x07", 7);
    std::vector<uint8_t> room(16, 0xEE);
    ASSERT_EQ(getFromCom(hostPort(), nullptr, 0, room.data()), 7);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(room.data()), 7),
              QByteArray("\x01\x03\x04\0\x2a\0\x07", 7));
    EXPECT_TRUE(reaches(port.reached, "readData"));
    EXPECT_TRUE(onlyTransfers(port.reached)) << ::testing::PrintToString(port.reached);

    port.reached.clear();
    port.pending = QByteArray(5000, 'x');
    comClear(nullptr, hostPort(), 1);
    EXPECT_TRUE(port.pending.isEmpty());
    EXPECT_TRUE(reaches(port.reached, "readData"));
    EXPECT_TRUE(onlyTransfers(port.reached)) << ::testing::PrintToString(port.reached);

    expectPortAsTheHostLeftIt();
}

TEST(LayoutReachClosed, AClosedPortIsLeftAloneButForItsCount)
{
    QextSerialPort port;
    QextSerialPort *host = &port;
    std::vector<uint8_t> room(4, 0xEE);
    const uint8_t byte = 0x55;
    EXPECT_EQ(comByteAvailable(host, nullptr, 0), 0);
    EXPECT_EQ(sendToCom(host, nullptr, 0, &byte, 1), 1);
    EXPECT_EQ(getFromCom(host, nullptr, 0, room.data()), 0);
    comClear(host, nullptr, 0);
    EXPECT_EQ(port.reached, Reached{"bytesAvailable"});
    EXPECT_FALSE(port.isOpen());
}

} // namespace
