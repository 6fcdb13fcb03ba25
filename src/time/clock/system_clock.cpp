#include "MacroFunction.h"
#include "frame/export_guard.h"
#include "time/zone/calendar.h"
#include "time/zone/local_clock.h"
#include "time/clock/present.h"
#include "time/clock/system_clock.h"

namespace {

uint16_t low16(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value)); }

} // namespace

extern "C" {

void GETSYSTIME(int32_t *year, int32_t *month, int32_t *day,
                int32_t *hour, int32_t *minute, int32_t *second)
{
    mf::guarded([&] {
        const int64_t now = mf::presentUtcSecond();
        const mf::ZoneReading zone = mf::readLocalZone();
        mf::storeFields(mf::localFieldsAt(*zone, now), year, month, day, hour, minute, second);
    });
}

int32_t SETSYSTIME(int32_t year, int32_t month, int32_t day,
                   int32_t hour, int32_t minute, int32_t second)
{
    const mf::ClockFields fields{low16(year), low16(month), low16(day),
                                 low16(hour), low16(minute), low16(second)};
    return mf::guarded(int32_t{0}, [&] { return mf::setLocalClock(fields) ? 1 : 0; });
}

} // extern "C"
