// The four serial exports driving real ports on pseudo-terminals.
#include "MacroFunction.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using mftest::PortOnPty;
using mftest::patternBytes;

// The lengths are given because of the zero bytes, and they differ, 3 against 4, so a count alone
// tells which port was read.
const QByteArray kFirstBytes("A\0B", 3);
const QByteArray kSecondBytes("b\0\0c", 4);
constexpr uint8_t kUntouched = 0xEE;

// Not null, yet no object lives there: an export that followed this pointer would most likely
// crash the test.
QextSerialPort *const kStale = reinterpret_cast<QextSerialPort *>(uintptr_t{0x10});

// The default is one byte more than 65535, the most that the burst test accepts from a single
// fetch.
std::vector<uint8_t> room(size_t size = 65536) { return std::vector<uint8_t>(size, kUntouched); }

// count must not be negative, because QByteArray would then look for a terminating zero instead.
// Callers check the result of getFromCom first.
QByteArray bytesOf(const std::vector<uint8_t> &buffer, int32_t count)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), count);
}

// Pass the number of bytes fetched as from to check that nothing was written past them.
bool untouched(const std::vector<uint8_t> &buffer, size_t from = 0)
{
    for (size_t i = from; i < buffer.size(); ++i)
        if (buffer[i] != kUntouched)
            return false;
    return true;
}

class SerialExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing here opens the ports, so they must come out of PortOnPty open; a failed
        // assertion keeps the test body from running.
        ASSERT_TRUE(first.port.isOpen() && second.port.isOpen());
    }

    // Bytes waiting on both ports, counted by their drivers.
    void primeBoth()
    {
        first.pty.deviceSends(kFirstBytes);
        second.pty.deviceSends(kSecondBytes);
        ASSERT_TRUE(mftest::waitCounted(first.port, kFirstBytes.size()));
        ASSERT_TRUE(mftest::waitCounted(second.port, kSecondBytes.size()));
    }

    PortOnPty first, second;
};

enum class Arg { Null, Stale, Port };
// BadIndex stands for -1 and Missing for -2 from the two reading exports; sendToCom answers 0 for
// both.
enum class Outcome { First, Second, BadIndex, Missing };

struct Selection {
    int32_t index;
    Arg first, second;
    Outcome outcome;
};

// The index is judged before the pointers: 2 with two nulls is BadIndex, not Missing. A null in
// the chosen place is Missing even if the other place holds a port, so there is no falling back.
const Selection kSelections[] = {
    {0, Arg::Port, Arg::Port, Outcome::First},
    {0, Arg::Port, Arg::Null, Outcome::First},
    {0, Arg::Port, Arg::Stale, Outcome::First},
    {1, Arg::Port, Arg::Port, Outcome::Second},
    {1, Arg::Null, Arg::Port, Outcome::Second},
    {1, Arg::Stale, Arg::Port, Outcome::Second},
    {0, Arg::Null, Arg::Port, Outcome::Missing},
    {0, Arg::Null, Arg::Stale, Outcome::Missing},
    {1, Arg::Port, Arg::Null, Outcome::Missing},
    {1, Arg::Stale, Arg::Null, Outcome::Missing},
    {2, Arg::Null, Arg::Null, Outcome::BadIndex},
    {-1, Arg::Null, Arg::Null, Outcome::BadIndex},
    {2, Arg::Port, Arg::Port, Outcome::BadIndex},
    {-1, Arg::Port, Arg::Port, Outcome::BadIndex},
    {256, Arg::Port, Arg::Port, Outcome::BadIndex}, // no narrowing to a byte
    {65536, Arg::Stale, Arg::Stale, Outcome::BadIndex},
    {INT32_MIN, Arg::Port, Arg::Port, Outcome::BadIndex},
};

TEST_F(SerialExports, SelectionPicksOnePortAndNeverTouchesTheOther)
{
    for (const Selection &s : kSelections) {
        SCOPED_TRACE(::testing::Message() << "portIndex " << s.index << " first "
                                          << int(s.first) << " second " << int(s.second));
        auto pick = [](Arg arg, QextSerialPort *port) {
            return arg == Arg::Port ? port : arg == Arg::Stale ? kStale : nullptr;
        };
        QextSerialPort *a = pick(s.first, &first.port);
        QextSerialPort *b = pick(s.second, &second.port);
        const bool useFirst = s.outcome == Outcome::First;
        const bool useSecond = s.outcome == Outcome::Second;
        const bool used = useFirst || useSecond;
        const int32_t failure = s.outcome == Outcome::BadIndex ? -1 : -2;
        // With a failing outcome these two refer to the second port, but they are then not used:
        // each use below depends on used.
        const QByteArray &expected = useFirst ? kFirstBytes : kSecondBytes;
        PortOnPty &chosen = useFirst ? first : second;

        primeBoth();
        // Counting must not consume anything, as the fetch below still expects all the bytes.
        EXPECT_EQ(comByteAvailable(a, b, s.index), used ? int32_t(expected.size()) : failure);

        auto buffer = room(64);
        const int32_t got = getFromCom(a, b, s.index, buffer.data());
        EXPECT_EQ(got, used ? int32_t(expected.size()) : failure);
        if (used) {
            EXPECT_EQ(bytesOf(buffer, got), expected);
            EXPECT_TRUE(untouched(buffer, size_t(got)));
            // The fetch emptied the chosen port. Sending the bytes again gives comClear something
            // to drop; otherwise the zero expected below would prove nothing.
            chosen.pty.deviceSends(expected);
            ASSERT_TRUE(mftest::waitCounted(chosen.port, expected.size()));
        } else {
            EXPECT_TRUE(untouched(buffer));
        }

        comClear(a, b, s.index);
        // The port not chosen must still hold its 3 or 4 bytes, and after a failing call both
        // must.
        EXPECT_EQ(first.port.bytesAvailable(), useFirst ? 0 : kFirstBytes.size());
        EXPECT_EQ(second.port.bytesAvailable(), useSecond ? 0 : kSecondBytes.size());

        const uint8_t request[] = {0x01, 0x00, 0x03};
        EXPECT_EQ(sendToCom(a, b, s.index, request, 3), used ? 1 : 0);
        // A marker sent directly shows whether anything came before it.
        for (PortOnPty *p : {&first, &second}) {
            p->port.write("!", 1);
            const bool sent = used && p == &chosen;
            // The chosen port's device sees the three request bytes and then the marker, 4 in all;
            // elsewhere the marker must come first and alone.
            const QByteArray seen = p->pty.deviceReceives(sent ? 4 : 1);
            EXPECT_EQ(seen, sent ? QByteArray("\x01\x00\x03!", 4) : QByteArray("!"));
        }
        // Empties the ports that comClear left alone, so that the next selection starts from exact
        // counts again.
        first.port.readAll();
        second.port.readAll();
    }
}

TEST_F(SerialExports, NothingWaitingStoresNothing)
{
    auto buffer = room(16);
    EXPECT_EQ(comByteAvailable(&first.port, nullptr, 0), 0);
    EXPECT_EQ(getFromCom(&first.port, nullptr, 0, buffer.data()), 0);
    EXPECT_TRUE(untouched(buffer));
    // Clearing an empty port must be harmless too.
    comClear(&first.port, nullptr, 0);
    EXPECT_EQ(comByteAvailable(&first.port, nullptr, 0), 0);
}

TEST_F(SerialExports, ABurstArrivesOnceAndInOrderAcrossCalls)
{
    // More than the pty holds at once: the device keeps sending as room
    // appears while the macro keeps fetching.
    const QByteArray burst = patternBytes(100000);
    QByteArray fetched;
    auto buffer = room();
    qsizetype sent = 0;
    int calls = 0;
    // The limit ends a loop that makes no progress. It still suffices if each call fetches a
    // single byte, 100000 calls for 100000 bytes.
    while (fetched.size() < burst.size() && calls < 100000) {
        if (sent < burst.size()) {
            const ssize_t put = ::write(first.pty.master(), burst.constData() + sent,
                                        size_t(burst.size() - sent));
            // A full pty may take part of the data or refuse it with -1; the rest is offered again
            // on the next pass.
            sent += put > 0 ? put : 0;
        }
        // Leaving the loop is enough to report a stall, because the size checks below then fail.
        if (!mftest::waitReadable(first.port))
            break;
        const int32_t got = getFromCom(&first.port, nullptr, 0, buffer.data());
        ASSERT_GE(got, 0);
        ASSERT_LE(got, 65535);
        fetched.append(bytesOf(buffer, got));
        ++calls;
    }
    EXPECT_EQ(sent, burst.size());
    EXPECT_EQ(fetched.size(), burst.size());
    // Compared as a bool so that a failure does not print 100000 bytes twice.
    EXPECT_TRUE(fetched == burst) << "bytes lost, doubled or reordered";
}

TEST_F(SerialExports, ZeroBytesAreDataAndTheResultGivesTheLength)
{
    // Code that took the data for a string would see length 0 here; 200 shows that zeros are
    // counted like other bytes.
    const QByteArray zeros(200, '\0');
    first.pty.deviceSends(zeros);
    ASSERT_TRUE(mftest::waitCounted(first.port, zeros.size()));
    EXPECT_EQ(comByteAvailable(&first.port, nullptr, 0), 200);
    auto buffer = room(300);
    ASSERT_EQ(getFromCom(&first.port, nullptr, 0, buffer.data()), 200);
    EXPECT_EQ(bytesOf(buffer, 200), zeros);
    EXPECT_TRUE(untouched(buffer, 200));
}

TEST_F(SerialExports, SendHandsOverExactlyLengthBytes)
{
    const QByteArray frame = patternBytes(10000, 3);
    const auto *data = reinterpret_cast<const uint8_t *>(frame.constData());
    EXPECT_EQ(sendToCom(nullptr, &second.port, 1, data, int32_t(frame.size())), 1);
    EXPECT_EQ(second.pty.deviceReceives(frame.size()), frame);

    // Lengths of 0 and -5 count as done with nothing sent, and with length 0 the data pointer may
    // be null.
    EXPECT_EQ(sendToCom(&first.port, nullptr, 0, data, 0), 1);
    EXPECT_EQ(sendToCom(&first.port, nullptr, 0, data, -5), 1);
    EXPECT_EQ(sendToCom(&first.port, nullptr, 0, nullptr, 0), 1);
    // These two bytes act as a marker: anything sent by the three calls above would arrive ahead
    // of them.
    EXPECT_EQ(sendToCom(&first.port, nullptr, 0, data + 7, 2), 1);
    EXPECT_EQ(first.pty.deviceReceives(2), frame.mid(7, 2)) << "bytes sent for a length <= 0";
}

TEST_F(SerialExports, ClearDropsWhatWaitsAndLaterBytesStillArrive)
{
    first.pty.deviceSends(patternBytes(3000));
    ASSERT_TRUE(mftest::waitCounted(first.port, 3000));
    comClear(&first.port, nullptr, 0);
    EXPECT_EQ(comByteAvailable(&first.port, nullptr, 0), 0);

    first.pty.deviceSends("new");
    // If any of the 3000 old bytes had survived, the fetch below would return more than 3 or begin
    // with them.
    ASSERT_TRUE(mftest::waitCounted(first.port, 3));
    auto buffer = room(16);
    ASSERT_EQ(getFromCom(&first.port, nullptr, 0, buffer.data()), 3);
    EXPECT_EQ(bytesOf(buffer, 3), QByteArray("new"));
}

TEST(SerialExportsClosedPort, ReadsNothingPrintsNothingAndStillReportsTheSendDone)
{
    PortOnPty once;
    ASSERT_TRUE(once.port.isOpen());
    once.pty.deviceSends("waiting");
    ASSERT_TRUE(mftest::waitCounted(once.port, 7));
    // Closed with seven bytes unread, so the zero results below cannot come from an idle line. The
    // port called never covers the other case, one that was not opened at all.
    once.port.close();
    mfhost::PosixSerialPort never;

    for (QextSerialPort *port : {static_cast<QextSerialPort *>(&once.port),
                                 static_cast<QextSerialPort *>(&never)}) {
        auto buffer = room(16);
        const uint8_t byte = 0x55;
        // Nothing printed either, as Qt would for a device not open.
        ::testing::internal::CaptureStderr();
        // A closed port is not a missing one: the reading exports give 0 rather than -2.
        EXPECT_EQ(comByteAvailable(nullptr, port, 1), 0);
        EXPECT_EQ(getFromCom(nullptr, port, 1, buffer.data()), 0);
        comClear(nullptr, port, 1);
        // The result is 1 although nothing goes out; the drain after the loop checks that the
        // device got nothing.
        EXPECT_EQ(sendToCom(nullptr, port, 1, &byte, 1), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(untouched(buffer));
    }
    EXPECT_EQ(once.pty.deviceDrains(), QByteArray()) << "sent on a closed port";
}

} // namespace
