// Calendar fields and the zones the time tests run under (TZ set by CTest).
#pragma once

#include "MacroFunction.h"

#include <compare>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace timetest {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

struct Fields {
    int32_t year, month, day, hour, minute, second;
    auto operator<=>(const Fields &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Fields &f)
{
    return out << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute
               << ':' << f.second;
}

inline Fields getTime(uint32_t stamp)
{
    Fields f{-7, -7, -7, -7, -7, -7};
    GetTime(stamp, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    return f;
}

inline uint32_t makeTime(const Fields &f)
{
    return MakeTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

inline int32_t setSysTime(const Fields &f)
{
    return SETSYSTIME(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// GETSYSTIME's fields and the stamp of the second they were read in, from two
// CurrentTime readings that agree; false when every attempt saw a second
// turn over.
inline bool getSysTimeWithinOneSecond(Fields *fields, uint32_t *stamp)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        *stamp = CurrentTime();
        GETSYSTIME(&fields->year, &fields->month, &fields->day, &fields->hour, &fields->minute,
                   &fields->second);
        if (CurrentTime() == *stamp)
            return true;
    }
    return false;
}

inline Fields withSecond(Fields f, int32_t second)
{
    f.second = second;
    return f;
}

// Readings of fixed moments on each zone's local clock.
struct Zone {
    const char *tz;
    const char *windowsTz; // the same zone in the Windows C runtime's TZ format
    Fields atEpoch;      // stamp 0
    Fields beforeEpoch;  // one second before stamp 0
    Fields atLastStamp;  // stamp 4294967295
    uint32_t newYear1970; // stamp of 1970-01-01 00:00:00 local
    bool hasDaylightSaving;
    Fields skipped;      // a local time the clock jumps over (after 2037)
    Fields repeated;     // a local time the clock shows twice (after 2037)
    uint32_t repeatedFirst, repeatedSecond;
};

inline constexpr Zone kZones[] = {
    {"UTC", "UTC", {1970, 1, 1, 0, 0, 0}, {1969, 12, 31, 23, 59, 59}, {2106, 2, 7, 6, 28, 15},
     0, false, {}, {}, 0, 0},
    {"America/New_York", "EST5EDT", {1969, 12, 31, 19, 0, 0}, {1969, 12, 31, 18, 59, 59},
     {2106, 2, 7, 1, 28, 15}, 18000,
     true, {2040, 3, 11, 2, 30, 0}, {2040, 11, 4, 1, 30, 0}, 2235619800u, 2235623400u},
    {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", {1970, 1, 1, 1, 0, 0},
     {1970, 1, 1, 0, 59, 59}, {2106, 2, 7, 7, 28, 15},
     kAllOnes, true, {2040, 3, 25, 2, 30, 0}, {2040, 10, 28, 2, 30, 0}, 2234997000u, 2235000600u},
    {"Asia/Tokyo", "JST-9", {1970, 1, 1, 9, 0, 0}, {1970, 1, 1, 8, 59, 59},
     {2106, 2, 7, 15, 28, 15}, kAllOnes, false, {}, {}, 0, 0},
};

// The zone named by TZ, or null when the tests know nothing about it.
inline const Zone *currentZone()
{
    const char *tz = std::getenv("TZ");
    if (!tz)
        return nullptr;
    for (const Zone &zone : kZones)
        if (std::strcmp(zone.tz, tz) == 0 || std::strcmp(zone.windowsTz, tz) == 0)
            return &zone;
    return nullptr;
}

} // namespace timetest
