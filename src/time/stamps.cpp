#include "MacroFunction.h"
#include "time/calendar.h"
#include "time/local_clock.h"

extern "C" {

void GetTime(uint32_t stamp, int32_t *year, int32_t *month, int32_t *day,
             int32_t *hour, int32_t *minute, int32_t *second)
{
    mf::storeFields(mf::localFromUtcSeconds(qint64{stamp}), year, month, day, hour, minute,
                    second);
}

uint32_t MakeTime(int32_t year, int32_t month, int32_t day,
                  int32_t hour, int32_t minute, int32_t second)
{
    return mf::stampOfFields(year, month, day, hour, minute, second);
}

// Whole seconds, cut: the millisecond count divides toward zero.
uint32_t CurrentTime(void) { return mf::stampOfSeconds(QDateTime::currentSecsSinceEpoch()); }

} // extern "C"
