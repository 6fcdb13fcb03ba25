#include "system_clock_cases.h"
#include "time/clock/clock_write_win.h"
#include "time_fields.h"

#include <gtest/gtest.h>

#include <vector>

// This program's own clock writer: it records what would be set and never
// reaches the operating system (the library's refusing stand-in stays out).
namespace {
std::vector<SYSTEMTIME> g_written;
bool g_osAccepts = true;
} // namespace

bool mf::writeLocalClock(const SYSTEMTIME &local)
{
    g_written.push_back(local);
    return g_osAccepts;
}

void clocktest::startCase()
{
    g_written.clear();
    g_osAccepts = true;
}

void clocktest::osAccepts(bool accepts) { g_osAccepts = accepts; }

std::size_t clocktest::written() { return g_written.size(); }

namespace {

using namespace timetest;
using clocktest::SetSysTime;

Fields fieldsOf(const SYSTEMTIME &t)
{
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The one record handed over: the fields, no weekday, no milliseconds.
void expectOneRecordOf(const Fields &fields)
{
    ASSERT_EQ(g_written.size(), 1u) << fields;
    EXPECT_EQ(fieldsOf(g_written[0]), fields);
    EXPECT_EQ(g_written[0].wDayOfWeek, 0);
    EXPECT_EQ(g_written[0].wMilliseconds, 0);
}

TEST_F(SetSysTime, TheOperatingSystemGetsTheLowSixteenBitsOfEachFieldUnchecked)
{
    const struct {
        Fields arguments, record;
    } cases[] = {
        {{2017, 4, 7, 12, 34, 56}, {2017, 4, 7, 12, 34, 56}},
        {{2017 + 3 * 65536, 4 + 65536, 7 - 2 * 65536, 12 + 65536, 34 - 65536, 56 + 4 * 65536},
         {2017, 4, 7, 12, 34, 56}},
        // The operating system judges the fields: none is refused here.
        {{2017, 13, 31, 24, 60, 60}, {2017, 13, 31, 24, 60, 60}},
        {{1600, 2, 29, 0, 0, 0}, {1600, 2, 29, 0, 0, 0}},
        {{-1, 0, -2, 0, 0, -65536}, {65535, 0, 65534, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        g_written.clear();
        EXPECT_NE(setSysTime(c.arguments), 0) << c.arguments;
        expectOneRecordOf(c.record);
    }
}

TEST_F(SetSysTime, FieldsOfGetSysTimeSetTheStartOfThatSecond)
{
    Fields now{};
    GETSYSTIME(&now.year, &now.month, &now.day, &now.hour, &now.minute, &now.second);
    EXPECT_NE(setSysTime(now), 0);
    expectOneRecordOf(now);
}

} // namespace
