#include "time/clock/system_clock.h"

#include "time/clock/clock_write_win.h"

// The operating system takes local fields as they are and judges them
// itself (range, calendar, its own zone): nothing is checked here.
namespace mf {

bool setLocalClock(const ClockFields &fields)
{
    SYSTEMTIME local{};
    local.wYear = fields.year;
    local.wMonth = fields.month;
    local.wDayOfWeek = 0; // ignored when the clock is set
    local.wDay = fields.day;
    local.wHour = fields.hour;
    local.wMinute = fields.minute;
    local.wSecond = fields.second;
    local.wMilliseconds = 0;
    return writeLocalClock(local);
}

} // namespace mf
