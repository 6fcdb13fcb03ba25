#include "time_fields.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace timetest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Noon UTC on 1 July 2024: New York shows 08:00, UTC 12:00.
constexpr uint32_t kSummerNoon = 1719835200;
constexpr Fields kNewYork{2024, 7, 1, 8, 0, 0};
constexpr Fields kUtc{2024, 7, 1, 12, 0, 0};

// A zone file that TZ names, rewritten in place (truncated, then written
// again) rather than replaced. The library's reads of it are seen through
// inotify, so that the test waits for the library to have looked.
class ZoneRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in("/usr/share/zoneinfo/America/New_York", std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < 100)
            GTEST_SKIP() << "no zone database here";
        char pattern[] = "/tmp/mf-zone-rewrite-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/zone";
        write(0, bytes_.size(), O_TRUNC);
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch_, 0);
        ASSERT_GE(inotify_add_watch(watch_, path_.c_str(), IN_CLOSE_NOWRITE), 0);
        setenv("TZ", path_.c_str(), 1);
        ASSERT_EQ(getTime(kSummerNoon), kNewYork);
    }
    void TearDown() override
    {
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        if (watch_ >= 0)
            ::close(watch_);
        std::remove(path_.c_str());
        std::remove(dir_.c_str());
    }

    // Writes bytes [from, to) of the file in place, truncating it first or not.
    void write(size_t from, size_t to, int flags) const
    {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | flags, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes_.data() + from, to - from, static_cast<off_t>(from)),
                  static_cast<ssize_t>(to - from));
        ::close(fd);
    }

    // Drops the reads seen so far.
    void forgetReads() const
    {
        char events[4096];
        while (::read(watch_, events, sizeof events) > 0) {
        }
    }

    // Whether someone read the file within a generous deadline; the test
    // opens it only to write.
    bool libraryRead() const
    {
        pollfd p{watch_, POLLIN, 0};
        return ::poll(&p, 1, 10000) == 1;
    }

    std::string bytes_;
    std::string dir_, path_, saved_;
    int watch_ = -1;
};

TEST_F(ZoneRewrite, HalfWrittenFileLeavesThePresentZoneUntilItParses)
{
    std::atomic<bool> stop{false};
    std::atomic<long> utcAnswers{0}, calls{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                utcAnswers += getTime(kSummerNoon) == kUtc;
                ++calls;
            }
        });
    // The library's look after a truncation counts a second from then, so
    // a rewrite finished within that second must never show as UTC.
    bool conclusive = true;
    for (int round = 0; round < 3; ++round) {
        // The library has just read the whole file; its next look comes
        // about a second later: let it find the file half written.
        std::this_thread::sleep_for(milliseconds(700));
        const auto start = Clock::now();
        write(0, bytes_.size() / 2, O_TRUNC);
        forgetReads();
        ASSERT_TRUE(libraryRead()) << "the library never looked at the half-written file";
        const Fields halfWritten = getTime(kSummerNoon);
        if (Clock::now() - start < milliseconds(900)) {
            EXPECT_NE(halfWritten, kUtc);
        }
        write(bytes_.size() / 2, bytes_.size(), 0);
        conclusive = conclusive && Clock::now() - start < milliseconds(900);
    }
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_GT(calls.load(), 0);
    if (!conclusive)
        GTEST_SKIP() << "a rewrite took 900 ms or more: too slow to tell";
    EXPECT_EQ(utcAnswers.load(), 0);
    EXPECT_EQ(getTime(kSummerNoon), kNewYork);
}

TEST_F(ZoneRewrite, FileThatStaysBrokenGivesUtcAfterASecond)
{
    const auto start = Clock::now();
    write(0, bytes_.size() / 2, O_TRUNC);
    while (getTime(kSummerNoon) == kNewYork && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(milliseconds(5));
    const auto took = Clock::now() - start;
    EXPECT_EQ(getTime(kSummerNoon), kUtc);
    // Less a tick of the coarse clock that the library reads.
    EXPECT_GE(took, milliseconds(980));
    // Written whole again, it counts within a second.
    write(bytes_.size() / 2, bytes_.size(), 0);
    const auto mended = Clock::now();
    while (getTime(kSummerNoon) != kNewYork && Clock::now() - mended < std::chrono::seconds(10))
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(getTime(kSummerNoon), kNewYork);
}

} // namespace
