/*
 * Runs the clock-setting cases against a writer that keeps each UTC second in g_written and
 * answers with g_osAccepts. A test passes fields through setSysTime to SETSYSTIME, then compares
 * what reached mf::writeRealtimeClock with the C library's answer or a known stamp. The fixture
 * calls startCase first, so each test begins with an empty record; loops over valid fields clear
 * it again before each call.
 */
#include "c_library.h"
#include "system_clock_cases.h"
#include "time/clock/clock_write.h"
#include "time_fields.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

// This program's own clock writer: it records what would be set and never
// reaches the operating system (the library's weak stand-in gives way to it).
namespace {
std::vector<int64_t> g_written;
bool g_osAccepts = true;
} // namespace

bool mf::writeRealtimeClock(int64_t utcSeconds)
{
    g_written.push_back(utcSeconds);
    return g_osAccepts;
}

void clocktest::startCase()
{
    tzset();
    g_written.clear();
    g_osAccepts = true;
}

void clocktest::osAccepts(bool accepts) { g_osAccepts = accepts; }

std::size_t clocktest::written() { return g_written.size(); }

namespace {

using namespace timetest;
using clocktest::SetSysTime;

TEST_F(SetSysTime, FieldsALocalTimeSetterRefusesNeverReachTheOs)
{
    // The first two rows lie just outside the years 1601 to 30827; 2100 has no 29 February, being
    // divisible by 100 but not by 400.
    const Fields cases[] = {
        {1600, 12, 31, 23, 59, 59}, {30828, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
        {2017, 0, 7, 12, 0, 0},     {2017, 13, 7, 12, 0, 0}, {2017, 4, 0, 12, 0, 0},
        {2017, 4, 31, 12, 0, 0},    {2019, 2, 29, 12, 0, 0}, {2100, 2, 29, 12, 0, 0},
        {2017, 4, 7, 24, 0, 0},     {2017, 4, 7, 12, 60, 0}, {2017, 4, 7, 12, 0, 60},
        // Negative arguments are large 16-bit fields.
        {-2017, 4, 7, 12, 0, 0},    {2017, -1, 7, 12, 0, 0}, {2017, 4, 7, -1, 0, 0},
        {2017, 4, 7, 12, 0, -1},
    };
    for (const Fields &f : cases)
        EXPECT_EQ(setSysTime(f), 0) << f;
    // Nothing clears the record inside the loop, so this one check covers every row.
    EXPECT_TRUE(g_written.empty()) << g_written.size() << " refused fields reached the OS";
}

TEST_F(SetSysTime, ValidFieldsReachTheOsAsTheirUtcSecond)
{
    // Read as UTC, the 2038 row is 2147483648 and the first 2106 row 4294967296, each one past a
    // 32-bit limit; the 1969 row is -1.
    const Fields cases[] = {
        {1970, 1, 1, 0, 0, 0},     {2017, 4, 7, 12, 34, 56}, {2000, 2, 29, 23, 59, 59},
        {2038, 1, 19, 3, 14, 8},   {2106, 2, 7, 6, 28, 16},  {2200, 7, 1, 12, 0, 0},
        {1969, 12, 31, 23, 59, 59}, {1900, 3, 1, 0, 0, 0},   {9999, 12, 31, 23, 59, 59},
    };
    for (const Fields &f : cases) {
        g_written.clear();
        EXPECT_NE(setSysTime(f), 0) << f;
        // Stops the test before g_written[0] is read from an empty record.
        ASSERT_EQ(g_written.size(), 1u) << f;
        EXPECT_EQ(g_written[0], cJoin(f)) << f;
    }
}

TEST_F(SetSysTime, EndsOfTheAcceptedYearsReachTheOs)
{
    // Before the zones had standard time their offsets differ between zone
    // readers; within a day of the naive UTC second is all that is asked.
    const struct {
        Fields fields;
        // The fields taken as UTC: 1601 starts 134774 days before 1970, and 134774 * 86400 =
        // 11644473600.
        int64_t naiveUtc;
    } cases[] = {{{1601, 1, 1, 0, 0, 0}, -11644473600}, {{30827, 12, 31, 23, 59, 59}, 910670515199}};
    for (const auto &c : cases) {
        g_written.clear();
        EXPECT_NE(setSysTime(c.fields), 0) << c.fields;
        ASSERT_EQ(g_written.size(), 1u) << c.fields;
        EXPECT_NEAR(static_cast<double>(g_written[0]), static_cast<double>(c.naiveUtc), 86400.0);
    }
}

TEST_F(SetSysTime, OnlyTheLowSixteenBitsOfEachArgumentCount)
{
    ASSERT_NE(SETSYSTIME(2017, 4, 7, 12, 34, 56), 0);
    ASSERT_NE(SETSYSTIME(2017 + 3 * 65536, 4 + 65536, 7 - 2 * 65536, 12 + 65536, 34 - 65536,
                         56 + 4 * 65536),
              0);
    // A negative month can still be valid: 4 - 65536 = -65532 has the low sixteen bits 4, whereas
    // -1 gives 65535.
    ASSERT_NE(SETSYSTIME(2017, 4 - 65536, 7, 12, 34, 56), 0);
    ASSERT_EQ(g_written.size(), 3u);
    EXPECT_EQ(g_written[1], g_written[0]);
    EXPECT_EQ(g_written[2], g_written[0]);
}

TEST_F(SetSysTime, FieldsOfGetSysTimeSetTheStartOfThatSecond)
{
    Fields now{};
    uint32_t stamp = 0;
    ASSERT_TRUE(getSysTimeWithinOneSecond(&now, &stamp)) << "no two readings within one second";
    EXPECT_NE(setSysTime(now), 0);
    ASSERT_EQ(g_written.size(), 1u);
    EXPECT_EQ(g_written[0], int64_t{stamp});
}

TEST_F(SetSysTime, SkippedLocalTimeIsRefusedAndRepeatedOneSetsItsFirstMoment)
{
    const Zone *zone = currentZone();
    if (!zone || !zone->hasDaylightSaving)
        GTEST_SKIP() << "no daylight-saving readings for this zone";
    // The refused time goes first, while the record must still be empty.
    EXPECT_EQ(setSysTime(zone->skipped), 0);
    EXPECT_TRUE(g_written.empty());
    EXPECT_NE(setSysTime(zone->repeated), 0);
    ASSERT_EQ(g_written.size(), 1u);
    // In New York 2040-11-04 01:30 shows at 2235619800 and again at 2235623400; the earlier is
    // expected.
    EXPECT_EQ(g_written[0], int64_t{zone->repeatedFirst});
}

} // namespace
