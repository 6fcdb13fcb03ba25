/*
 * C entry points that convert between 32-bit stamps and local calendar fields, and give the
 * present moment as a stamp.
 */
#include "MacroFunction.h"
#include "frame/export_guard.h"
#include "time/zone/calendar.h"
#include "time/zone/local_clock.h"
#include "time/clock/present.h"

extern "C" {

void GetTime(uint32_t stamp, int32_t *year, int32_t *month, int32_t *day,
             int32_t *hour, int32_t *minute, int32_t *second)
{
    mf::guarded([&] {
        // Held until the lambda ends, so the zone stays alive while its fields are worked out.
        const mf::ZoneReading zone = mf::readLocalZone();
        // Widened from unsigned, so stamps from 2147483648 up stay positive; kNoStamp gets no
        // special case here.
        mf::storeFields(mf::localFieldsAt(*zone, int64_t{stamp}), year, month, day, hour, minute,
                        second);
    });
}

uint32_t MakeTime(int32_t year, int32_t month, int32_t day,
                  int32_t hour, int32_t minute, int32_t second)
{
    // The braces fill CivilTime by position, so this order must match its declaration.
    return mf::guarded(mf::kNoStamp,
                       [&] { return mf::stampOfFields({year, month, day, hour, minute, second}); });
}

uint32_t CurrentTime(void) { return mf::stampOfSeconds(mf::presentUtcSecond()); }

} // extern "C"
