/*
 * Calls the library's Server functions on a state record while the host's mailbox service answers
 * them from the bytes its TCP server holds. Data from a client goes through the server and the
 * service into the macro's buffer, and a macro's write goes out to the connected clients. The
 * tests wait for the server to hold the expected bytes before they call an export, since the bytes
 * arrive on another thread. The later ones change the service's answer policy to see how the
 * exports take late, odd or absent answers.
 */
#include "MacroFunction.h"
#include "host/host_support.h"

#include <QFile>

#include <vector>

namespace {

using namespace mftest;
using mfhost::AnswerPolicy;

using MailboxService = HostFixture;

// ServerreadEthernet is not told how large the buffer is, so it must have room for the largest
// delivery. A result of 0 gives an empty array.
QByteArray readMailbox(void *record)
{
    std::vector<uint8_t> buffer(mfhost::MailboxService::kMaxDelivery);
    const int32_t n = ServerreadEthernet(buffer.data(), record);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), n);
}

TEST_F(MailboxService, CountsAndReadsDeliverHeldBytesInOrderAtMostTheCapAtATime)
{
    auto client = connectClient();
    const QByteArray sent = pattern(70000, 3);
    sendAndWait(*client, sent, sent.size());

    // 70000 bytes are held, but a count stops at the cap of 65535. The first read takes that many,
    // which leaves 70000 - 65535 = 4465 for the second count and read.
    EXPECT_EQ(ServerCountsEthernet(rec()), 65535);
    EXPECT_EQ(readMailbox(rec()), sent.left(65535));
    EXPECT_EQ(ServerCountsEthernet(rec()), 70000 - 65535);
    EXPECT_EQ(readMailbox(rec()), sent.mid(65535));
    EXPECT_EQ(ServerCountsEthernet(rec()), 0);
    EXPECT_EQ(readMailbox(rec()), QByteArray());
    EXPECT_EQ(server.held(), 0);
}

TEST_F(MailboxService, ClearDropsWhatIsHeldAndKeepsWhatArrivesLater)
{
    auto client = connectClient();
    sendAndWait(*client, "old bytes", 9);
    EXPECT_EQ(ServerClearEthernet(rec()), 1);
    EXPECT_EQ(ServerCountsEthernet(rec()), 0);
    // The size is given because a plain string would end at the zero byte, which has to come
    // through like any other.
    sendAndWait(*client, QByteArray("new\0", 4), 4);
    EXPECT_EQ(readMailbox(rec()), QByteArray("new\0", 4));
}

TEST_F(MailboxService, WriteReachesEveryClientExactly)
{
    auto first = connectClient();
    auto second = connectClient();
    const QByteArray bytes = bytesOf({0, 1, 0, 0xFF});
    EXPECT_EQ(ServerwriteEthernet(reinterpret_cast<const uint8_t *>(bytes.constData()), 4, rec()),
              1);
    // Nothing is sent for an empty write: only "z" follows.
    EXPECT_EQ(ServerwriteEthernet(nullptr, 0, rec()), 1);
    EXPECT_EQ(ServerwriteEthernet(reinterpret_cast<const uint8_t *>("z"), 1, rec()), 1);
    // Four bytes and the "z" make five. Anything sent for the empty write would stand between them
    // and spoil the comparison.
    EXPECT_EQ(receive(*first, 5), bytes + "z");
    EXPECT_EQ(receive(*second, 5), bytes + "z");
}

TEST_F(MailboxService, AReadThatCannotWriteTheFileDropsNothing)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "needs /dev/full, a device every write to fails";
    auto client = connectClient();
    sendAndWait(*client, "keep me", 7);
    // Every write through the link fails, while the link itself can be removed.
    ASSERT_TRUE(QFile::link("/dev/full", dir.file("tcpread")));
    EXPECT_EQ(readMailbox(rec()), QByteArray());
    // The failed read gave the macro nothing, so all 7 bytes must still be held for the next read
    // to deliver.
    EXPECT_EQ(server.held(), 7);
    EXPECT_EQ(readMailbox(rec()), "keep me");
}

TEST_F(MailboxService, AnswersLateOrWithTheValueItIsGiven)
{
    // The three values are when to answer, the delay, and the number stored as the answer.
    service.setPolicy({AnswerPolicy::When::Late, milliseconds(50), 2});
    auto start = Clock::now();
    EXPECT_EQ(ServerClearEthernet(rec()), 1);
    EXPECT_GE(Clock::now() - start, milliseconds(50));
    // The call has returned 1 although the answer is 2: the stored number need not be 0 to count
    // as an answer.
    EXPECT_EQ(record->load(MailboxWord::ClearRequest), 2);

    service.setPolicy({AnswerPolicy::When::AtOnce, {}, 65535});
    start = Clock::now();
    EXPECT_EQ(ServerClearEthernet(rec()), 1);
    // Even a request answered at once costs the caller 10 ms or more.
    EXPECT_GE(Clock::now() - start, milliseconds(10));
    EXPECT_EQ(record->load(MailboxWord::ClearRequest), 65535);
}

// Waits the full 2.01 s.
TEST_F(MailboxService, NeverAnsweringLeavesTheRequestToBeAnsweredLater)
{
    service.setPolicy({AnswerPolicy::When::Never, {}, 0});
    EXPECT_EQ(ServerClearEthernet(rec()), 0);
    EXPECT_EQ(record->load(MailboxWord::ClearRequest), mfhost::kPending);
    // The request left pending above is still in the record. With the default policy back, the
    // service answers it with 0 without a new call from the macro.
    service.setPolicy({});
    EXPECT_TRUE(waitUntil([&] { return record->load(MailboxWord::ClearRequest) == 0; }));
}

} // namespace
