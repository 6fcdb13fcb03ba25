/*
 * Reads UTC and local fields through the reentrant C calls; after a change of TZ, cResetZone must
 * run before cLocal.
 */
#include "c_library.h"

#include <ctime>

namespace timetest {

void cResetZone() { tzset(); }

Fields cLocal(int64_t utcSeconds, long *offset)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    tm local{};
    localtime_r(&t, &local);
    if (offset)
        *offset = local.tm_gmtoff;
    // tm counts years from 1900 and months from 0, so 117 and 3 become 2017 and 4.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec};
}

Fields cUtc(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm utc{};
    gmtime_r(&t, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
}

bool cReadingTrusted(const Fields & /*local*/) { return true; }

} // namespace timetest
