/*
 * Runs the four mailbox calls against a record in memory, with a Responder thread playing the
 * host. A call raises its request word to kPending, pauses, and looks for another value there;
 * without a Responder the wait runs out. Reads and writes also go through tcpread and tcpwrite in
 * the current directory, which the fixture makes new for each test along with the record. What a
 * hook captures is declared before its Responder, whose thread is joined on destruction and so
 * must end first.
 */
#include "MacroFunction.h"
#include "ethernet/mailbox_support.h"
#include "mailbox_names.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <future>
#include <memory>
#include <vector>

namespace {

using namespace mftest;
using mfhost::kPending;
using mfhost::StateRecord;

class Mailbox : public ::testing::Test {
protected:
    // The calls find tcpread and tcpwrite by relative name, so the current directory has to be
    // this one while they run.
    TemporaryCurrentDir dir;
    std::unique_ptr<StateRecord> record = std::make_unique<StateRecord>();

    void *rec() { return record->data(); }
    uint16_t load(MailboxWord w) const { return record->load(w); }
};

// Each export with the word it raises and its result once answered, given
// the count the host stores.
struct Call {
    const char *name;
    MailboxWord word;
    int32_t (*run)(void *record);
};

// The first test pairs these entries by index with its expected results, so the order here and
// there must stay the same.
const Call kCalls[] = {
    {"ServerwriteEthernet", MailboxWord::WriteRequest,
     [](void *r) { return ServerwriteEthernet(reinterpret_cast<const uint8_t *>("ab"), 2, r); }},
    {"ServerreadEthernet", MailboxWord::ReadRequest,
     [](void *r) {
         // The call is told no buffer size: the buffer must hold the whole file, here the three
         // bytes of "xyz".
         uint8_t buffer[8] = {};
         return ServerreadEthernet(buffer, r);
     }},
    {"ServerCountsEthernet", MailboxWord::CountsRequest, ServerCountsEthernet},
    {"ServerClearEthernet", MailboxWord::ClearRequest, ServerClearEthernet},
};

TEST_F(Mailbox, AnAnswerAtOnceIsSeenAfterOnePauseWhateverItsValue)
{
    ASSERT_TRUE(writeFile(dir.file("tcpread"), "xyz"));
    // Whatever is not kPending ends the wait, zero and the largest word included.
    for (uint16_t answer : {uint16_t{0}, uint16_t{2}, uint16_t{65535}}) {
        // The count is stored from the hook because ServerCountsEthernet zeroes the value before
        // it raises the request; a count stored earlier would be lost.
        Responder host(*record, answer, {}, [&](MailboxWord w) {
            if (w == MailboxWord::CountsRequest)
                record->store(MailboxWord::CountsValue, 5);
        });
        // Write gives 1, read the 3 bytes of "xyz", counts the 5 from the hook, clear 1.
        const int32_t expected[] = {1, 3, 5, 1};
        for (std::size_t i = 0; i < std::size(kCalls); ++i) {
            const auto start = Clock::now();
            EXPECT_EQ(kCalls[i].run(rec()), expected[i]) << kCalls[i].name << " answer " << answer;
            EXPECT_GE(Clock::now() - start, milliseconds(10)) << kCalls[i].name;
            EXPECT_EQ(load(kCalls[i].word), answer) << kCalls[i].name;
        }
    }
}

TEST_F(Mailbox, ALateAnswerWithinTheWaitCounts)
{
    // The delay runs from the Responder's first sight of the request, which comes after start, so
    // 60 ms is a sure lower bound.
    Responder host(*record, 0, milliseconds(60));
    const auto start = Clock::now();
    EXPECT_EQ(ServerClearEthernet(rec()), 1);
    EXPECT_GE(Clock::now() - start, milliseconds(60));
}

// Each of these waits the full 2.01 s.
TEST_F(Mailbox, CountsUnansweredGivesZeroAfterTheWholeWaitAndLeavesTheRequestPending)
{
    // A stale count, so that the zero below must come from the call clearing it.
    record->store(MailboxWord::CountsValue, 1234);
    const auto start = Clock::now();
    EXPECT_EQ(ServerCountsEthernet(rec()), 0);
    EXPECT_GE(Clock::now() - start, milliseconds(2010));
    EXPECT_EQ(load(MailboxWord::CountsRequest), kPending);
    EXPECT_EQ(load(MailboxWord::CountsValue), 0);
}

TEST_F(Mailbox, ReadUnansweredNeitherOpensTheFileNorTouchesTheBuffer)
{
    // A file is there to be read: opening it despite the missing answer would return 4 and
    // overwrite the nines.
    ASSERT_TRUE(writeFile(dir.file("tcpread"), "data"));
    uint8_t buffer[4] = {9, 9, 9, 9};
    const auto start = Clock::now();
    EXPECT_EQ(ServerreadEthernet(buffer, rec()), 0);
    EXPECT_GE(Clock::now() - start, milliseconds(2010));
    EXPECT_EQ(load(MailboxWord::ReadRequest), kPending);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), std::vector<uint8_t>(4, 9));
}

TEST_F(Mailbox, CountsClearsTheValueBeforeRaisingAndReturnsItUnsigned)
{
    record->store(MailboxWord::CountsValue, 777);
    // 32768 and 65535 would come back as -32768 and -1 if the word were taken as signed.
    for (uint16_t count : {uint16_t{0}, uint16_t{1}, uint16_t{32767}, uint16_t{32768},
                           uint16_t{65535}}) {
        // Starts at -1 so that a hook that did not run cannot pass for a cleared value.
        std::atomic<int> seenBefore{-1};
        Responder host(*record, 0, {}, [&](MailboxWord) {
            seenBefore = record->load(MailboxWord::CountsValue);
            record->store(MailboxWord::CountsValue, count);
        });
        EXPECT_EQ(ServerCountsEthernet(rec()), int32_t{count});
        EXPECT_EQ(seenBefore, 0) << "count " << count;
    }
}

TEST_F(Mailbox, WriteFillsTheFileExactlyBeforeRaisingTheRequest)
{
    // Longer than 16 bits can count: a length cut to a word would leave 4464 bytes. Multiples of 7
    // run through all 256 byte values before they repeat.
    QByteArray large(70000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    struct Case {
        QByteArray data;
        int32_t length;
        QByteArray file;
    };
    // Zero bytes must not end the data, a length of zero or below gives an empty file, and a
    // length short of the data cuts it.
    const Case cases[] = {
        {bytesOf({0, 0x41, 0, 0xFF, 0}), 5, bytesOf({0, 0x41, 0, 0xFF, 0})},
        {"abc", 0, {}},
        {"abc", -1, {}},
        {"abcdef", 3, "abc"},
        {large, static_cast<int32_t>(large.size()), large},
    };
    for (const Case &c : cases) {
        // Older contents, longer than the short cases, would show behind the new bytes if the file
        // were not truncated.
        ASSERT_TRUE(writeFile(dir.file("tcpwrite"), QByteArray(100, 'x')));
        std::optional<QByteArray> seen;
        // The hook reads the file before the answer is stored, so it sees what a host would find
        // on noticing the request.
        Responder host(*record, 0, {}, [&](MailboxWord) { seen = readFile(dir.file("tcpwrite")); });
        EXPECT_EQ(ServerwriteEthernet(reinterpret_cast<const uint8_t *>(c.data.constData()),
                                      c.length, rec()),
                  1);
        ASSERT_TRUE(seen) << "length " << c.length;
        EXPECT_EQ(*seen, c.file) << "length " << c.length;
        EXPECT_EQ(readFile(dir.file("tcpwrite")), c.file) << "length " << c.length;
    }
}

TEST_F(Mailbox, WriteThatCannotCreateTheFileGivesMinusOneAndLeavesTheMailbox)
{
    // A directory of that name makes opening the file for writing fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("tcpwrite"));
    // 7 is neither kPending nor an answer used here, so a store to the word would show.
    record->store(MailboxWord::WriteRequest, 7);
    EXPECT_EQ(ServerwriteEthernet(reinterpret_cast<const uint8_t *>("ab"), 2, rec()), -1);
    EXPECT_EQ(load(MailboxWord::WriteRequest), 7);
}

TEST_F(Mailbox, ReadDeliversTheFileTheHostPreparedAfterTheRequest)
{
    const QByteArray fresh = bytesOf({0x10, 0, 0, 0x20, 0xFF});
    ASSERT_TRUE(writeFile(dir.file("tcpread"), "stale contents"));
    // The file is replaced only once the request is up. A call that read it before the answer
    // would return the 14 stale bytes instead of these 5.
    Responder host(*record, 0, {}, [&](MailboxWord) { writeFile(dir.file("tcpread"), fresh); });
    uint8_t buffer[16];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(ServerreadEthernet(buffer, rec()), fresh.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), 5), fresh);
    for (std::size_t i = 5; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 0xAA) << "byte " << i << " past the file";
}

TEST_F(Mailbox, ReadTwiceWithoutARewriteDeliversTheSameBytes)
{
    const QByteArray bytes = bytesOf({1, 0, 2, 0, 3});
    ASSERT_TRUE(writeFile(dir.file("tcpread"), bytes));
    Responder host(*record);
    for (int round = 0; round < 2; ++round) {
        uint8_t buffer[5] = {};
        ASSERT_EQ(ServerreadEthernet(buffer, rec()), 5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), 5), bytes) << round;
    }
}

TEST_F(Mailbox, ReadOfAMissingOrEmptyFileGivesZeroAndLeavesTheBuffer)
{
    Responder host(*record);
    // The round without a file has to come first, as the second leaves one behind.
    for (bool exists : {false, true}) {
        if (exists) {
            ASSERT_TRUE(writeFile(dir.file("tcpread"), {}));
        }
        uint8_t buffer[4] = {5, 6, 7, 8};
        EXPECT_EQ(ServerreadEthernet(buffer, rec()), 0) << "file exists: " << exists;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    }
}

} // namespace

namespace {

// Runs call on a thread of its own and waits for it, at most a time only a
// hang runs into; a call that waits on a FIFO's other side is then given one,
// so that the test ends.
template <typename Call>
std::optional<int32_t> resultWithin(const QString &path, Call call)
{
    // The future of std::async waits for its thread when destroyed, so returning while the call
    // still hangs would hang the test too.
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return result.get();
    const PeerOf peer(path);
    // The peer must stay open until the call has returned. The empty result then fails the
    // caller's comparison, whatever the call gave in the end.
    result.wait();
    return std::nullopt;
}

// Quietly: nothing reaches standard error either.
// A file longer than a result can count is refused, never reported with a
// count cut to 32 bits. The files are sparse: no disk holds their bytes.
TEST_F(Mailbox, ReadOfAFileLongerThanAResultCanCountGivesZeroAndLeavesTheBuffer)
{
    Responder host(*record);
    // Cut to 32 bits, the first size would read as -2147483648 and the second as a plausible 10.
    for (const qint64 size : {qint64{1} << 31, (qint64{1} << 32) + 10}) {
        QFile file(dir.file("tcpread"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (!file.resize(size))
            GTEST_SKIP() << "no file of " << size << " bytes here";
        file.close();
        uint8_t buffer[4] = {5, 6, 7, 8};
        EXPECT_EQ(ServerreadEthernet(buffer, rec()), 0) << size;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    }
}

TEST_F(Mailbox, NamesThatAreNoRegularFileCountAsFilesThatCannotBeOpened)
{
    // Answers at once, so a read gets as far as opening the name. It would also turn a raised
    // write request into 0, so a 7 still there shows that none was raised.
    Responder host(*record);
    ::testing::internal::CaptureStderr();
    for (const OddName &odd : oddNames()) {
        const QString readPath = dir.file("tcpread");
        ASSERT_TRUE(odd.make(readPath)) << odd.what;
        uint8_t buffer[4] = {5, 6, 7, 8};
        const std::optional<int32_t> read =
            resultWithin(readPath, [&] { return ServerreadEthernet(buffer, rec()); });
        EXPECT_EQ(read, std::optional<int32_t>(0)) << "tcpread " << odd.what;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{5, 6, 7, 8}))
            << "tcpread " << odd.what;
        // Frees the name for the next kind. For a link this removes the link and leaves its
        // target.
        removeTree(readPath);

        const QString writePath = dir.file("tcpwrite");
        ASSERT_TRUE(odd.make(writePath)) << odd.what;
        record->store(MailboxWord::WriteRequest, 7);
        const std::optional<int32_t> written = resultWithin(writePath, [&] {
            return ServerwriteEthernet(reinterpret_cast<const uint8_t *>("ab"), 2, rec());
        });
        EXPECT_EQ(written, std::optional<int32_t>(-1)) << "tcpwrite " << odd.what;
        EXPECT_EQ(load(MailboxWord::WriteRequest), 7) << "tcpwrite " << odd.what;
        removeTree(writePath);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
