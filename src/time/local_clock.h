// Private to the library: readings of the machine's local clock. One file
// per platform, chosen in CMake, the same with every Qt: local_clock_posix.cpp
// reads the C library's zone (TZ or /etc/localtime, with the zone database's
// rules also after 2037), local_clock_win.cpp the Windows zone through the
// kernel's own conversions. Qt's local time is not used: Qt 4 clamps moments
// after 2037, Qt 5 misjoins some of them, and Qt 6 asks the file system
// about the zone at every reading.
#ifndef MF_TIME_LOCAL_CLOCK_H
#define MF_TIME_LOCAL_CLOCK_H

#include "time/calendar.h"

#include <cstdint>

namespace mf {

struct LocalReading {
    CivilTime fields;
    int32_t offsetFromUtc; // seconds east of UTC
};

// Brings the zone that the readings use up to date with the machine's
// settings; each export calls it once before its readings.
void followLocalZone();

// The local reading of seconds since 1970-01-01 00:00:00 UTC.
LocalReading localReadingAt(int64_t utcSeconds);

} // namespace mf

#endif
