#include "time/zone/local_clock_win.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using DynamicZoneCall = DWORD(WINAPI *)(PDYNAMIC_TIME_ZONE_INFORMATION);

// With "adjust for daylight saving time automatically" switched off, the
// clock keeps the standard offset all year, though the zone's rules for
// each year still carry summer time.
TEST(WindowsZone, SwitchedOffDaylightSavingKeepsTheStandardOffsetAllYear)
{
    using Plain = void (*)();
    const auto dynamicZone = reinterpret_cast<DynamicZoneCall>(reinterpret_cast<Plain>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetDynamicTimeZoneInformation")));
    if (!dynamicZone)
        GTEST_SKIP() << "no dynamic zone information before Vista";
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    dynamicZone(&zone);
    if (zone.DaylightDate.wMonth == 0)
        GTEST_SKIP() << "the zone has no summer time";
    // Noon UTC on 1 January and 1 July 2024: one of them lies in summer time.
    const int64_t days[] = {1704110400, 1719835200};
    zone.DynamicDaylightTimeDisabled = FALSE;
    const mf::ZoneReading followed = mf::windowsZoneOf(zone);
    zone.DynamicDaylightTimeDisabled = TRUE;
    const mf::ZoneReading switchedOff = mf::windowsZoneOf(zone);
    const int32_t standard = -static_cast<int32_t>(zone.Bias) * 60;
    EXPECT_NE(followed->offsetAt(days[0]), followed->offsetAt(days[1]));
    for (int64_t day : days)
        EXPECT_EQ(switchedOff->offsetAt(day), standard) << day;
}

// Zone information of the test's own: an hour east of UTC, summer time
// two hours east, no registry key behind it.
DYNAMIC_TIME_ZONE_INFORMATION zoneOf(const SYSTEMTIME &summerStarts, const SYSTEMTIME &summerEnds)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    zone.Bias = -60;
    zone.DaylightBias = -60;
    zone.DaylightDate = summerStarts;
    zone.StandardDate = summerEnds;
    return zone;
}

int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const SYSTEMTIME fields{static_cast<WORD>(year), static_cast<WORD>(month), 0,
                            static_cast<WORD>(day), static_cast<WORD>(hour),
                            static_cast<WORD>(minute), static_cast<WORD>(second), 0};
    FILETIME file{};
    SystemTimeToFileTime(&fields, &file);
    const uint64_t ticks = uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

// Fixed dates (wYear set): summer time from 25 March 02:00 to 28 October
// 03:00 local time, that is 01:00 UTC both, in the rules' own year (a
// common year), in common and leap years after it, and in a year before.
TEST(WindowsZone, FixedDatesFallOnTheirDayInEveryYear)
{
    const mf::ZoneReading zone =
        mf::windowsZoneOf(zoneOf({2001, 3, 0, 25, 2, 0, 0, 0}, {2001, 10, 0, 28, 3, 0, 0, 0}));
    for (int year : {2001, 2003, 2004, 1999, 2030}) {
        const struct {
            int month, day, hour, minute, second;
            int32_t offset;
        } cases[] = {
            {3, 24, 1, 0, 0, 3600},   {3, 25, 0, 59, 59, 3600}, {3, 25, 1, 0, 0, 7200},
            {10, 27, 1, 0, 0, 7200},  {10, 28, 0, 59, 59, 7200}, {10, 28, 1, 0, 0, 3600},
        };
        for (const auto &c : cases)
            EXPECT_EQ(zone->offsetAt(utcSeconds(year, c.month, c.day, c.hour, c.minute, c.second)),
                      c.offset)
                << year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                << ":" << c.second << " UTC";
    }
}

// Summer time from the last Sunday of March at 23:59:59.999 local time:
// from 00:00:00 of the next day, 31 March 2024 23:00:00 UTC.
TEST(WindowsZone, ChangeWithMillisecondsTakesEffectAtTheNextWholeSecond)
{
    const mf::ZoneReading zone =
        mf::windowsZoneOf(zoneOf({0, 3, 0, 5, 23, 59, 59, 999}, {0, 10, 0, 5, 3, 0, 0, 0}));
    EXPECT_EQ(zone->offsetAt(utcSeconds(2024, 3, 31, 22, 59, 59)), 3600);
    EXPECT_EQ(zone->offsetAt(utcSeconds(2024, 3, 31, 23, 0, 0)), 7200);
}

} // namespace
