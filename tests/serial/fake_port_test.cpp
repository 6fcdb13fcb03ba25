// The serial exports against a port whose answers the test decides: counts
// no pty gives, a count that fails, and the two bytesAvailable overloads
// answering differently.
#include "MacroFunction.h"
#include "QextSerialPort.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ByteCount = decltype(QByteArray().size());

class FakePort : public QextSerialPort {
public:
    // Opens itself unless given NotOpen, so most tests start with a port ready for both
    // directions. The open() called here is this class's own, as virtual calls in a constructor go
    // no further down.
    explicit FakePort(QByteArray waiting = {},
                      QIODevice::OpenMode mode = QIODevice::ReadWrite)
        : pending(std::move(waiting))
    {
        if (mode != QIODevice::NotOpen)
            open(mode);
    }

    QByteArray pending;
    bool countFails = false;
    qint64 brokenCount = -1;
    bool readFails = false;
    // Every transfer throws, as a host's port out of memory does.
    bool throws = false;
    // The size of every request that got as far as readData() or writeData(), in order. A transfer
    // that is stopped earlier leaves no entry.
    std::vector<qint64> readSizes, writeSizes;
    QByteArray written;

    qint64 bytesAvailable() override
    {
        if (throws)
            throw std::bad_alloc();
        return countFails ? brokenCount : pending.size();
    }
    // What a library calling the wrong overload would get.
    qint64 bytesAvailable() const override { return 31337; }

    // The rest of the port interface, which the exports leave alone.
    void setBaudRate(BaudRateType) override {}
    void setDataBits(DataBitsType) override {}
    void setParity(ParityType) override {}
    void setStopBits(StopBitsType) override {}
    void setFlowControl(FlowType) override {}
    void setTimeout(ulong, ulong) override {}
    // Sets QIODevice's open mode and nothing more, which is what decides whether read() and
    // write() get through to the functions below.
    bool open(OpenMode mode) override { return QIODevice::open(mode); }
    void close() override { QIODevice::close(); }
    void flush() override {}
    qint64 size() const override { return pending.size(); }
    void ungetChar(char) override {}
    void translateError(ulong) override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}
    ulong lineStatus() override { return 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        readSizes.push_back(maxSize);
        if (throws)
            throw std::bad_alloc();
        if (readFails)
            return -1;
        const auto n = static_cast<ByteCount>(std::min<qint64>(maxSize, pending.size()));
        std::copy_n(pending.constData(), n, data);
        pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        writeSizes.push_back(size);
        if (throws)
            throw std::runtime_error("port gone");
        written.append(data, static_cast<ByteCount>(size));
        return size;
    }
};

// Test bytes in which a lost or moved block shows. The i * 13 part alone repeats every 256 bytes;
// adding i / 256 shifts each such block by one, so byte 0 is 0 and byte 256 is (3328 + 1) & 0xFF =
// 1. The whole repeats after 65536 bytes.
QByteArray pattern(ByteCount size)
{
    QByteArray bytes(size, '\0');
    for (ByteCount i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
    return bytes;
}

TEST(SerialFakePort, CountComesFromTheNonConstOverload)
{
    FakePort port(QByteArray(5, 'x'));
    // The const overload would give 31337. The port goes first with a selector of 0 here, and
    // second with a selector of 1 below.
    EXPECT_EQ(comByteAvailable(&port, nullptr, 0), 5);
    port.pending.clear();
    EXPECT_EQ(comByteAvailable(nullptr, &port, 1), 0);
}

// The first calls of a process, from many threads at once: where the library
// first works out how to call the host's ports, each still reaches its own.
TEST(SerialFakePort, FirstCallsFromManyThreadsAtOnceEachCountTheirPort)
{
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<FakePort>> ports;
    for (int i = 0; i < kThreads; ++i)
        ports.push_back(std::make_unique<FakePort>(QByteArray(i + 1, 'x')));
    std::atomic<bool> go{false};
    std::vector<int32_t> counts(kThreads, -99);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            const auto at = static_cast<size_t>(i);
            counts[at] = comByteAvailable(ports[at].get(), nullptr, 0);
        });
    go = true;
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(counts[static_cast<size_t>(i)], i + 1) << "thread " << i;
}

TEST(SerialFakePort, CountTakesTheLowThirtyTwoBitsAndAFailureReadsAsNothing)
{
    struct Case {
        qint64 count;
        int32_t result;
    };
    // The low 32 bits are read as a signed number, and just the value -1 turns into 0. 0x1FFFFFFFF
    // has the low half 0xFFFFFFFF, which is -1, so it gives 0; 0x100000005 gives 5. Other negative
    // results pass through, as -2 and 0x80000000 show.
    const Case cases[] = {
        {-1, 0},
        {0xFFFFFFFFLL, 0},
        {0x1FFFFFFFFLL, 0},
        {0x100000005LL, 5},
        {0x7FFFFFFFLL, 0x7FFFFFFF},
        {0x80000000LL, INT32_MIN},
        {-2, -2},
    };
    FakePort port;
    port.countFails = true;
    for (const Case &c : cases) {
        port.brokenCount = c.count;
        EXPECT_EQ(comByteAvailable(&port, nullptr, 0), c.result) << std::hex << c.count;
    }
}

TEST(SerialFakePort, MoreThan65535WaitingTakesTwoCallsAndLosesNothing)
{
    const QByteArray waiting = pattern(70000);
    FakePort port(waiting);
    // Larger than the 70000 bytes waiting, so a call that delivers too many still writes inside
    // the buffer, where the 0xEE filling gives it away.
    std::vector<uint8_t> room(80000, 0xEE);

    ASSERT_EQ(getFromCom(&port, nullptr, 0, room.data()), 65535);
    EXPECT_EQ(room[65535], 0xEE) << "stored past the 65535 bytes it promises";
    QByteArray fetched(reinterpret_cast<const char *>(room.data()), 65535);
    // The remaining 4465 bytes, stored from the start of room again, which is why the first
    // delivery was copied out before this call.
    ASSERT_EQ(getFromCom(&port, nullptr, 0, room.data()), 70000 - 65535);
    fetched.append(reinterpret_cast<const char *>(room.data()), 70000 - 65535);
    EXPECT_EQ(getFromCom(&port, nullptr, 0, room.data()), 0);

    EXPECT_TRUE(fetched == waiting) << "bytes lost, doubled or reordered";
    // An upper limit is checked rather than exact sizes, since QIODevice may split a read into
    // several requests.
    for (qint64 asked : port.readSizes)
        EXPECT_LE(asked, 65535);
}

TEST(SerialFakePort, AFailedReadStoresNothing)
{
    FakePort port(QByteArray("abc"));
    port.readFails = true;
    std::vector<uint8_t> room(8, 0xEE);
    // The -1 from readData() must come out as a count of 0, with the buffer untouched.
    EXPECT_EQ(getFromCom(&port, nullptr, 0, room.data()), 0);
    EXPECT_EQ(room, std::vector<uint8_t>(8, 0xEE));
}

TEST(SerialFakePort, ClearTakesEverythingEvenPastOneDelivery)
{
    // Three deliveries of 65535 make 196605, so even those would leave bytes behind.
    FakePort port(pattern(200000));
    comClear(&port, nullptr, 0);
    EXPECT_TRUE(port.pending.isEmpty());
}

TEST(SerialFakePort, SendIsOneWriteOfLengthBytes)
{
    FakePort port;
    const uint8_t frame[] = {1, 3, 0, 0, 0, 10, 0xC5, 0xCD};
    // The result is 1, not the number of bytes sent.
    EXPECT_EQ(sendToCom(&port, nullptr, 0, frame, 8), 1);
    // A length of 0 or less still makes its one write, of nothing.
    EXPECT_EQ(sendToCom(&port, nullptr, 0, frame, -1), 1);
    EXPECT_EQ(sendToCom(&port, nullptr, 0, frame, 0), 1);
    // The length of -1 reaches writeData() as 0. The parentheses keep the macro from splitting the
    // list at its commas.
    EXPECT_EQ(port.writeSizes, (std::vector<qint64>{8, 0, 0}));
    EXPECT_EQ(port.written, QByteArray(reinterpret_cast<const char *>(frame), 8));
}

// An exception from the port ends in the export: the host gets the result
// of a port that failed. The DLL's frames carry its own C++ runtime, which a
// host's exception cannot unwind through.
TEST(SerialFakePort, APortThatThrowsGivesAFailureAndNoException)
{
    if (!MF_TEST_HOST_EXCEPTIONS_REACH_LIBRARY)
        GTEST_SKIP() << "a host's exception cannot pass the DLL's frames";
    FakePort port(QByteArray("abc"));
    port.throws = true;
    const uint8_t byte = 0x55;
    std::vector<uint8_t> room(8, 0xEE);
    EXPECT_EQ(comByteAvailable(&port, nullptr, 0), 0);
    EXPECT_EQ(sendToCom(&port, nullptr, 0, &byte, 1), 1);
    EXPECT_EQ(getFromCom(&port, nullptr, 0, room.data()), 0);
    comClear(&port, nullptr, 0);
    EXPECT_EQ(room, std::vector<uint8_t>(8, 0xEE));
}

// Qt prints a warning for a read or write on a device not open for it; the
// exports must print nothing and keep their results.
TEST(SerialFakePort, APortNotOpenForATransferPrintsNothing)
{
    struct Case {
        QIODevice::OpenMode mode;
        int32_t fetched;
        std::vector<qint64> writes;
    };
    // The open mode decides what gets through: a read-only port yields its 3 bytes and sees no
    // write, a write-only port sees one write of 1 byte and yields nothing, and a closed port does
    // neither.
    const Case cases[] = {
        {QIODevice::NotOpen, 0, {}},
        {QIODevice::ReadOnly, 3, {}},
        {QIODevice::WriteOnly, 0, {1}},
    };
    for (const Case &c : cases) {
        FakePort port(QByteArray("abc"), c.mode);
        std::vector<uint8_t> room(8, 0xEE);
        const uint8_t byte = 0x55;
        ::testing::internal::CaptureStderr();
        // All three exports run while stderr is captured. getFromCom must come before comClear,
        // which would otherwise take the three bytes first.
        const int32_t sent = sendToCom(&port, nullptr, 0, &byte, 1);
        const int32_t fetched = getFromCom(&port, nullptr, 0, room.data());
        comClear(&port, nullptr, 0);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << "open mode " << int(c.mode);
        // Sending reports 1 even in the modes where no write reached the port.
        EXPECT_EQ(sent, 1);
        EXPECT_EQ(fetched, c.fetched) << "open mode " << int(c.mode);
        EXPECT_EQ(port.writeSizes, c.writes) << "open mode " << int(c.mode);
    }
}

} // namespace
