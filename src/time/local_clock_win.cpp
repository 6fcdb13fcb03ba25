#include "time/local_clock.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

// The kernel's own conversion, with the rules that the Windows zone data
// gives the year in question: its dynamic daylight-saving entries, and for
// years before the first entry or after the last one that entry's rules (the
// kernel would take the zone's present rules there).
namespace mf {

namespace {

constexpr int64_t kTicksPerSecond = 10000000; // FILETIME counts 100 ns
constexpr int64_t kTicksFrom1601To1970 = 116444736000000000;

// The zone as followLocalZone last found it, the years its entries cover,
// and the rules of the year last asked for: most readings share a year.
struct ZoneRules {
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    DWORD firstYear, lastYear;
    DWORD year; // 0: none read yet
    TIME_ZONE_INFORMATION rules;
};
thread_local ZoneRules t_zone{};

DWORD entryYear(const wchar_t *keyName, const wchar_t *value, DWORD otherwise)
{
    wchar_t path[200];
    std::swprintf(path, sizeof path / sizeof path[0],
                  L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\%ls\\Dynamic DST",
                  keyName);
    DWORD year = 0;
    DWORD size = sizeof year;
    return RegGetValueW(HKEY_LOCAL_MACHINE, path, value, RRF_RT_REG_DWORD, nullptr, &year, &size)
                   == ERROR_SUCCESS
               ? year
               : otherwise;
}

const TIME_ZONE_INFORMATION &rulesOf(DWORD localYear)
{
    const DWORD year = std::clamp(localYear, t_zone.firstYear, t_zone.lastYear);
    if (t_zone.year != year) {
        if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), &t_zone.zone, &t_zone.rules))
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

SYSTEMTIME localOf(const SYSTEMTIME &utc, DWORD year)
{
    SYSTEMTIME local = utc;
    SystemTimeToTzSpecificLocalTime(&rulesOf(year), &utc, &local);
    return local;
}

} // namespace

void followLocalZone()
{
    DYNAMIC_TIME_ZONE_INFORMATION now{};
    GetDynamicTimeZoneInformation(&now);
    if (t_zone.year != 0 && std::memcmp(&now, &t_zone.zone, sizeof now) == 0)
        return;
    t_zone.zone = now;
    t_zone.firstYear = entryYear(now.TimeZoneKeyName, L"FirstEntry", 1);
    t_zone.lastYear = std::max(t_zone.firstYear, entryYear(now.TimeZoneKeyName, L"LastEntry", 30827));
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
