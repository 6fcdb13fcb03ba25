#include "time/clock/system_clock.h"

#include "time/zone/calendar.h"
#include "time/clock/clock_write.h"
#include "time/zone/local_clock.h"

// There is no call that takes local fields: the fields that a local-time
// setter refuses are refused here, before the operating system is asked,
// and the rest go to the clock as a UTC second count.
namespace mf {

namespace {

bool fieldsInRange(const ClockFields &f)
{
    return f.year >= 1601 && f.year <= 30827 && isCalendarDay(f.year, f.month, f.day)
        && isTimeOfDay(f.hour, f.minute, f.second);
}

} // namespace

bool setLocalClock(const ClockFields &fields)
{
    if (!fieldsInRange(fields))
        return false;
    const ZoneReading zone = readLocalZone();
    const std::optional<int64_t> utc = firstUtcSecondShowing(
        *zone, {fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second});
    return utc && writeRealtimeClock(*utc);
}

} // namespace mf
