// Private to the library: setting the system clock from local fields, one
// layer per platform (system_clock_posix.cpp, system_clock_win.cpp), chosen
// in CMake.
#ifndef MF_TIME_SYSTEM_CLOCK_H
#define MF_TIME_SYSTEM_CLOCK_H

#include <cstdint>

namespace mf {

// The clock record: local time, 16 bits a field, milliseconds always 0.
struct ClockFields {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// Sets the clock to the start of the local second the fields name. False,
// with the clock untouched, for fields outside year 1601..30827, month
// 1..12, a day of that month, hour 0..23, minute and second 0..59, and
// whenever the operating system refuses.
bool setLocalClock(const ClockFields &fields);

} // namespace mf

#endif
