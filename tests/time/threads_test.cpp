/*
 * Compares time conversions made by 32 threads at once with results computed beforehand on one
 * thread, over the same 2000 random stamps.
 */
#include "time_fields.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

using namespace timetest;

TEST(TimeThreads, ConversionsOnManyThreadsGiveTheSingleThreadedResults)
{
    std::mt19937 random(4);
    // Leaves out 4294967295, which MakeTime gives for fields without a stamp.
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    std::vector<uint32_t> stamps(2000);
    std::vector<Fields> readings;
    std::vector<uint32_t> joins;
    for (uint32_t &stamp : stamps) {
        stamp = anyStamp(random);
        readings.push_back(getTime(stamp));
        // The join is stored rather than assumed equal to the stamp: a repeated local time joins
        // to its first moment.
        joins.push_back(makeTime(readings.back()));
    }
    std::vector<int> wrong(32, 0);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock; t is captured by value
    // because the loop goes on changing it.
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < stamps.size(); ++i) {
                DELAY(0);
                if (getTime(stamps[i]) != readings[i] || makeTime(readings[i]) != joins[i])
                    ++wrong[t];
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}

} // namespace
