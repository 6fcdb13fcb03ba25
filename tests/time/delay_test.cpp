/*
 * Times DELAY on the steady clock, which clock changes do not affect, with generous upper limits
 * that only catch a hang.
 */
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds timeOfDelay(uint32_t ms)
{
    const auto start = Clock::now();
    DELAY(ms);
    // The cast cuts down, so 9.9 ms counts as 9 and fails a wait of 10.
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(Delay, WaitsAtLeastTheGivenMilliseconds)
{
    for (uint32_t ms : {1u, 10u, 25u}) {
        const milliseconds took = timeOfDelay(ms);
        EXPECT_GE(took.count(), ms);
        EXPECT_LT(took.count(), 5000) << "DELAY(" << ms << ") hung";
    }
}

TEST(Delay, ZeroYieldsAndReturns)
{
    EXPECT_LT(timeOfDelay(0).count(), 1000);
}

} // namespace
