#include "time_fields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace timetest;

// A zone file of the test's own, replaced by rename while other threads
// join local times under it: each call answers from one of the two zones,
// never from a mix of them.
class ZoneSwap : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mf-zone-swap-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        copy("/usr/share/zoneinfo/America/New_York", dir_ + "/a");
        copy("/usr/share/zoneinfo/Asia/Tokyo", dir_ + "/b");
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
    }
    void TearDown() override
    {
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        for (const char *name : {"/a", "/b", "/zone", "/zone.new"})
            std::remove((dir_ + name).c_str());
        std::remove(dir_.c_str());
    }

    static void copy(const std::string &from, const std::string &to)
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    }

    // Puts a copy of dir/<name> in place of dir/zone in one step.
    void install(const char *name) const
    {
        copy(dir_ + "/" + name, dir_ + "/zone.new");
        ASSERT_EQ(std::rename((dir_ + "/zone.new").c_str(), (dir_ + "/zone").c_str()), 0);
    }

    std::string dir_;
    std::string saved_;
};

TEST_F(ZoneSwap, EachJoinAnswersFromOneOfTheZones)
{
    // Noon on days over the whole range: neither zone skips or repeats it.
    std::mt19937 random(8);
    std::vector<Fields> noons;
    for (int i = 0; i < 256; ++i)
        noons.push_back({1971 + static_cast<int32_t>(random() % 67),
                         1 + static_cast<int32_t>(random() % 12),
                         1 + static_cast<int32_t>(random() % 28), 12, 0, 0});
    std::vector<uint32_t> inA, inB;
    for (const char *name : {"/a", "/b"}) {
        setenv("TZ", (dir_ + name).c_str(), 1);
        for (const Fields &f : noons)
            (name[1] == 'a' ? inA : inB).push_back(makeTime(f));
    }
    install("a");
    setenv("TZ", (dir_ + "/zone").c_str(), 1);

    std::atomic<bool> stop{false};
    std::vector<long> noStamp(8, 0), mixed(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < noStamp.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t i = t; !stop.load(); i = (i + 1) % noons.size()) {
                const uint32_t stamp = makeTime(noons[i]);
                noStamp[t] += stamp == kAllOnes;
                mixed[t] += stamp != inA[i] && stamp != inB[i];
            }
        });
    // Each zone in turn, until the library answers from it: the threads
    // join across every change.
    const auto seen = [&](const std::vector<uint32_t> &in) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (makeTime(noons[0]) != in[0]) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    for (int round = 0; round < 3 && !HasFailure(); ++round) {
        install("b");
        EXPECT_TRUE(seen(inB)) << "round " << round << ": the second zone was never seen";
        install("a");
        EXPECT_TRUE(seen(inA)) << "round " << round << ": the first zone was never seen again";
    }
    stop = true;
    for (std::thread &thread : threads)
        thread.join();
    for (size_t t = 0; t < noStamp.size(); ++t) {
        EXPECT_EQ(noStamp[t], 0) << "thread " << t;
        EXPECT_EQ(mixed[t], 0) << "thread " << t;
    }
}

} // namespace
