#include "time/local_clock.h"

#include <windows.h>

// The kernel's own conversion, with the rules that the Windows zone data
// gives the year in question (its dynamic daylight-saving entries; years
// outside them take the first or the last entry's rules). Qt 4 has no zone
// reader of its own, and its local time clamps moments after 2037 to the
// end of 2037.
namespace mf {

namespace {

constexpr int64_t kTicksPerSecond = 10000000; // FILETIME counts 100 ns
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

// The zone as followLocalZone found it, and the rules of the year last
// asked for: the readings of one export call mostly share a year.
struct ZoneRules {
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    WORD year;
    TIME_ZONE_INFORMATION rules;
};
thread_local ZoneRules t_zone{};

const TIME_ZONE_INFORMATION &rulesOf(WORD year)
{
    if (t_zone.year != year) {
        if (!GetTimeZoneInformationForYear(year, &t_zone.zone, &t_zone.rules))
            GetTimeZoneInformation(&t_zone.rules);
        t_zone.year = year;
    }
    return t_zone.rules;
}

SYSTEMTIME systemTimeOf(int64_t utcSeconds)
{
    const auto ticks = static_cast<uint64_t>(utcSeconds * kTicksPerSecond + kTicksFrom1601To1970);
    FILETIME file{};
    file.dwLowDateTime = static_cast<DWORD>(ticks);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME system{};
    FileTimeToSystemTime(&file, &system);
    return system;
}

SYSTEMTIME localOf(const SYSTEMTIME &utc, WORD year)
{
    SYSTEMTIME local = utc;
    SystemTimeToTzSpecificLocalTime(&rulesOf(year), &utc, &local);
    return local;
}

} // namespace

void followLocalZone()
{
    GetDynamicTimeZoneInformation(&t_zone.zone);
    t_zone.year = 0;
}

// A year's rules hold for that local year: at New Year the UTC year's rules
// give way to those of the local year.
LocalReading localReadingAt(int64_t utcSeconds)
{
    const SYSTEMTIME utc = systemTimeOf(utcSeconds);
    SYSTEMTIME local = localOf(utc, utc.wYear);
    if (local.wYear != utc.wYear)
        local = localOf(utc, local.wYear);
    const CivilTime fields{local.wYear, local.wMonth, local.wDay,
                           local.wHour, local.wMinute, local.wSecond};
    return {fields, static_cast<int32_t>(secondsAsIfUtc(fields) - utcSeconds)};
}

} // namespace mf
