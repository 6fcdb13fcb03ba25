#include "time/system_clock.h"

#include "time/calendar.h"
#include "time/clock_write.h"

// There is no call that takes local fields: the fields that a local-time
// setter refuses are refused here, before the operating system is asked,
// and the rest go to the clock as a UTC second count.
namespace mf {

namespace {

bool fieldsInRange(const ClockFields &f)
{
    return f.year >= 1601 && f.year <= 30827 && QDate(f.year, f.month, f.day).isValid()
        && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

} // namespace

bool setLocalClock(const ClockFields &fields)
{
    if (!fieldsInRange(fields))
        return false;
    const std::optional<qint64> utc =
        firstUtcSecondShowing(QDate(fields.year, fields.month, fields.day),
                              QTime(fields.hour, fields.minute, fields.second));
    return utc && writeRealtimeClock(*utc);
}

} // namespace mf
