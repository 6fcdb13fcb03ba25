// The C library's own reading of local time, the cross-check for the time
// exports. One file per platform (c_library_posix.cpp, c_library_win.cpp).
#pragma once

#include "time_fields.h"

#include <cstdint>
#include <ctime>

namespace timetest {

// Re-reads the zone from TZ.
void cResetZone();

// The local fields of a UTC second, and the offset from UTC in force then.
Fields cLocal(int64_t utcSeconds, long *offset = nullptr);

// The fields of seconds since 1970-01-01 00:00:00 read as UTC.
Fields cUtc(int64_t seconds);

// The C library's join of local fields (mktime, summer time left to it).
inline int64_t cJoin(const Fields &f)
{
    tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    local.tm_isdst = -1;
    return mktime(&local);
}

// Whether the C library's reading of these fields can be trusted. The
// Windows C runtime puts summer time on US dates in every zone: for a zone
// of other rules only months away from both sets of changes compare.
bool cReadingTrusted(const Fields &local);

} // namespace timetest
