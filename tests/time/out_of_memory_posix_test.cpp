// The time exports when memory runs out: each reads the zone afresh (a TZ
// not seen before), which allocates, while every allocation fails.
#include "MacroFunction.h"
#include "failing_allocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void freshZone()
{
    static int n = 0;
    // Each a zone at UTC under a name of its own.
    const std::string tz = std::string("MF") + static_cast<char>('A' + n++) + "0";
    ASSERT_EQ(setenv("TZ", tz.c_str(), 1), 0);
}

struct Fields {
    int32_t year = -7, month = -7, day = -7, hour = -7, minute = -7, second = -7;
    bool untouched() const
    {
        return year == -7 && month == -7 && day == -7 && hour == -7 && minute == -7 && second == -7;
    }
};

// Runs call under a fresh zone with no memory; true when it threw. Nothing
// else runs meanwhile: the test's own reports need memory.
template <typename Call>
bool throwsWithoutMemory(Call call)
{
    freshZone();
    const mftest::FailingAllocations failing;
    try {
        call();
        return false;
    } catch (...) {
        return true;
    }
}

TEST(OutOfMemory, TimeExportsGiveTheirFailureResultAndThrowNothing)
{
    Fields split, present;
    uint32_t made = 0;
    int32_t set = -7;
    EXPECT_FALSE(throwsWithoutMemory([&] {
        GetTime(0, &split.year, &split.month, &split.day, &split.hour, &split.minute,
                &split.second);
    })) << "GetTime";
    EXPECT_FALSE(throwsWithoutMemory([&] {
        GETSYSTIME(&present.year, &present.month, &present.day, &present.hour, &present.minute,
                   &present.second);
    })) << "GETSYSTIME";
    EXPECT_FALSE(throwsWithoutMemory([&] { made = MakeTime(2017, 4, 7, 12, 0, 0); }))
        << "MakeTime";
    EXPECT_FALSE(throwsWithoutMemory([&] { set = SETSYSTIME(2017, 4, 7, 12, 0, 0); }))
        << "SETSYSTIME";
    EXPECT_TRUE(split.untouched()) << "GetTime";
    EXPECT_TRUE(present.untouched()) << "GETSYSTIME";
    EXPECT_EQ(made, 4294967295u) << "MakeTime";
    EXPECT_EQ(set, 0) << "SETSYSTIME";

    // With memory again, a zone read afresh answers.
    freshZone();
    GetTime(0, &split.year, &split.month, &split.day, &split.hour, &split.minute, &split.second);
    EXPECT_EQ(split.year, 1970);
    EXPECT_EQ(MakeTime(1970, 1, 1, 0, 0, 0), 0u);
}

} // namespace
