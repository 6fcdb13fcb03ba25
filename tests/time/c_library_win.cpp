#include "c_library.h"

#include <windows.h>

#include <ctime>

namespace timetest {

namespace {

// Summer time from the second Sunday of March to the first Sunday of
// November, the runtime's dates for every zone since 2007.
bool hasUsDates(const TIME_ZONE_INFORMATION &zone)
{
    return zone.DaylightDate.wMonth == 3 && zone.DaylightDate.wDay == 2
        && zone.DaylightDate.wDayOfWeek == 0 && zone.StandardDate.wMonth == 11
        && zone.StandardDate.wDay == 1 && zone.StandardDate.wDayOfWeek == 0;
}

} // namespace

void cResetZone() { _tzset(); }

// time_t is 32 bits wide here; the 64-bit calls cover the whole stamp range.
Fields cLocal(int64_t utcSeconds, long *offset)
{
    const __time64_t t = utcSeconds;
    tm local{};
    _localtime64_s(&local, &t);
    if (offset)
        *offset = static_cast<long>(_mkgmtime64(&local) - t);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec};
}

Fields cUtc(int64_t seconds)
{
    const __time64_t t = seconds;
    tm utc{};
    _gmtime64_s(&utc, &t);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
}

bool cReadingTrusted(const Fields &local)
{
    TIME_ZONE_INFORMATION zone{};
    const bool daylightSaving = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_UNKNOWN
                                && zone.DaylightDate.wMonth != 0;
    if (!daylightSaving || hasUsDates(zone))
        return true;
    return local.month != 3 && local.month != 4 && local.month != 10 && local.month != 11;
}

} // namespace timetest
