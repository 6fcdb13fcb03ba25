#include "time/zone/zone_board.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using mf::Reading;
using mf::ZoneBoard;
using mf::ZoneReading;

class FixedZone final : public mf::Zone {
public:
    explicit FixedZone(int32_t offset) : offset_(offset) {}
    int32_t offsetAt(int64_t) const override { return offset_; }
    std::optional<mf::OffsetRange> offsetRange() const override
    {
        return mf::OffsetRange{offset_, offset_};
    }
    void offsetsWithin(int64_t, int64_t, mf::OffsetSet &offsets) const override
    {
        offsets.add(offset_);
    }

private:
    int32_t offset_;
};

// Readings numbered in the order they are made, counted while they live.
std::atomic<int> g_live{0};

// The reading whose deletion waits, once, until let go (0: none).
std::atomic<int> g_waitingDeletion{0};
std::promise<void> g_inDeletion, g_letDeletionGo;

struct Numbered final : Reading {
    explicit Numbered(int n) : Reading(std::make_shared<FixedZone>(n)), number(n) { ++g_live; }
    ~Numbered() override
    {
        int waiting = number;
        if (g_waitingDeletion.compare_exchange_strong(waiting, 0)) {
            g_inDeletion.set_value();
            g_letDeletionGo.get_future().wait();
        }
        --g_live;
    }
    int number;
};

int numberOf(const ZoneReading &reading) { return static_cast<const Numbered &>(reading.reading()).number; }

// Each look makes a new reading; a look may be held up until released.
class Counting final : public mf::ReadingSource {
public:
    bool stillNamed(const Reading &) const override { return named; }
    std::unique_ptr<const Reading> readNow() override { return std::make_unique<Numbered>(++made); }
    Look lookAgain(const Reading &, uint32_t) override
    {
        ++looks;
        if (holdUp) {
            inLook.set_value();
            letGo.get_future().wait();
        }
        return {std::make_unique<Numbered>(++made), ZoneBoard::kLookEveryMs};
    }

    std::atomic<bool> named{true};
    std::atomic<int> made{0}, looks{0};
    bool holdUp = false;
    std::promise<void> inLook, letGo;
};

TEST(ZoneBoard, LooksOnceASecondAndDeletesAReplacedReadingOnceNoCallHoldsIt)
{
    {
        ZoneBoard board;
        Counting source;
        ZoneReading first = board.read(source, 5000);
        EXPECT_EQ(numberOf(first), 1);
        EXPECT_EQ(numberOf(board.read(source, 5999)), 1);
        EXPECT_EQ(source.looks.load(), 0);
        ZoneReading second = board.read(source, 6000);
        EXPECT_EQ(numberOf(second), 2);
        EXPECT_EQ(numberOf(first), 1) << "a held reading outlives its replacement";
        EXPECT_EQ(g_live.load(), 2);
        first = ZoneReading();
        EXPECT_EQ(numberOf(board.read(source, 7000)), 3);
        EXPECT_EQ(g_live.load(), 2) << "the first reading, no longer held, is gone";
        second = ZoneReading();
        EXPECT_EQ(numberOf(board.read(source, 8000)), 4);
        EXPECT_EQ(g_live.load(), 1);
    }
    EXPECT_EQ(g_live.load(), 0);
}

// The clock wraps at 2^32 ms: the look still comes a second later.
TEST(ZoneBoard, ClockThatWrapsStillBringsTheLook)
{
    ZoneBoard board;
    Counting source;
    EXPECT_EQ(numberOf(board.read(source, 0xFFFFFF00u)), 1);
    EXPECT_EQ(numberOf(board.read(source, 0x100u)), 1);
    EXPECT_EQ(numberOf(board.read(source, 0x300u)), 2);
}

// While one caller looks, another answers from the present reading, or
// from one of its own when the present one no longer fits: it never waits.
TEST(ZoneBoard, NoCallWaitsForTheOneThatLooks)
{
    ZoneBoard board;
    Counting source;
    EXPECT_EQ(numberOf(board.read(source, 0)), 1);
    source.holdUp = true;
    auto looking = std::async(std::launch::async, [&] { return numberOf(board.read(source, 1000)); });
    source.inLook.get_future().wait();
    auto others = std::async(std::launch::async, [&] {
        const int present = numberOf(board.read(source, 1001));
        source.named = false;
        const int own = numberOf(board.read(source, 1002));
        return std::pair{present, own};
    });
    ASSERT_EQ(others.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [present, own] = others.get();
    EXPECT_EQ(present, 1);
    EXPECT_EQ(own, 2);
    source.named = true;
    source.letGo.set_value();
    EXPECT_EQ(looking.get(), 3);
}

#ifndef _WIN32
// A fork while another thread deletes replaced readings: the child's own
// looks delete only what the parent had not.
TEST(ZoneBoard, AChildForkedWhileReplacedReadingsAreDeletedDeletesTheRestOnce)
{
    ZoneBoard board;
    Counting source;
    {
        const ZoneReading first = board.read(source, 0);
        const ZoneReading second = board.read(source, 1000);
        board.read(source, 2000); // the third: the first two replaced, held
        ASSERT_EQ(g_live.load(), 3);
    }
    g_waitingDeletion = 2;
    auto deleting = std::async(std::launch::async, [&] { board.read(source, 3000); });
    g_inDeletion.get_future().wait();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        board.resetAfterFork();
        board.read(source, 4000);
        board.read(source, 5000);
        _exit(g_live.load() == 2 ? 0 : 1); // the reading being deleted, the present one
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    g_letDeletionGo.set_value();
    deleting.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(g_live.load(), 1);
}
#endif

// Many threads take readings while the reading is replaced at nearly every
// call: each answers from a whole reading, and none is left over.
TEST(ZoneBoard, ManyThreadsReadWhileReadingsAreReplaced)
{
    {
        ZoneBoard board;
        Counting source;
        std::atomic<uint32_t> clock{0};
        std::vector<std::thread> threads;
        std::atomic<long> wrong{0};
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    const ZoneReading reading = board.read(source, clock += 250);
                    wrong += reading->offsetAt(0) != numberOf(reading);
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(source.looks.load(), 100);
        board.read(source, clock += 1000);
        EXPECT_EQ(g_live.load(), 1);
    }
    EXPECT_EQ(g_live.load(), 0);
}

} // namespace
