#include "time/local_clock_win.h"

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

} // namespace
