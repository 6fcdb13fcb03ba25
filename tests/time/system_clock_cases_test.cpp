/*
 * Checks that SETSYSTIME returns zero when the clock writer refuses and nonzero when it accepts,
 * recording both calls.
 */
#include "MacroFunction.h"
#include "system_clock_cases.h"

namespace clocktest {
namespace {

TEST_F(SetSysTime, ResultIsTheOperatingSystemsAnswer)
{
    osAccepts(false);
    EXPECT_EQ(SETSYSTIME(2017, 4, 7, 12, 34, 56), 0);
    osAccepts(true);
    EXPECT_NE(SETSYSTIME(2017, 4, 7, 12, 34, 56), 0);
    EXPECT_EQ(written(), 2u);
}

} // namespace
} // namespace clocktest
