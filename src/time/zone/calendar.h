// Private to the library: calendar fields and time stamps, in plain integer
// arithmetic on the proleptic Gregorian calendar.
#ifndef MF_TIME_CALENDAR_H
#define MF_TIME_CALENDAR_H

#include <cstdint>
#include <optional>

namespace mf {

// The stamp that stands for "no moment"; no moment in range maps to it.
inline constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

inline constexpr int64_t kSecondsPerDay = 86400;

// Year, month, day, hour, minute, second. Years count as on the calendar:
// there is no year 0, and -1 is the year before 1.
struct CivilTime {
    int32_t year, month, day, hour, minute, second;
};

class Zone;

bool isCalendarDay(int32_t year, int32_t month, int32_t day);

// Plain calendar arithmetic on astronomical years (0 is 1 BC).
int64_t floorDivide(int64_t a, int64_t b);
// The day (since 1970-01-01) of a second counted as if UTC.
int64_t daysOfSeconds(int64_t seconds);
bool isLeapYear(int64_t year);
int32_t daysInMonth(int64_t year, int32_t month);
// Days since 1970-01-01 of a date, and the date of such a day count.
int64_t daysFromCivil(int64_t year, int32_t month, int32_t day);
struct CivilDate {
    int64_t year;
    int32_t month, day;
};
CivilDate civilFromDays(int64_t days);

// The fields a second counted as if UTC shows.
CivilTime fieldsOfSeconds(int64_t seconds);
bool isTimeOfDay(int32_t hour, int32_t minute, int32_t second);

// Seconds since 1970-01-01 00:00:00 of fields read as if they were UTC; the
// fields name a calendar day and a time of day.
int64_t secondsAsIfUtc(const CivilTime &fields);

// The first UTC second at which the local clock shows exactly these fields;
// none for a time the clock skips (daylight-saving time begins).
std::optional<int64_t> firstUtcSecondShowing(const Zone &zone, const CivilTime &local);

// The stamp of local fields: kNoStamp for a date that does not exist, a
// skipped local time, or a moment outside the stamp range; an invalid time
// of day stands for midnight of the date.
uint32_t stampOfFields(const CivilTime &local);

// The local fields of a stamp under one reading of the zone.
CivilTime localFieldsAt(const Zone &zone, int64_t stamp);

// Seconds in 1970-01-01 00:00:00 .. 2106-02-07 06:28:14 UTC as a stamp;
// kNoStamp for anything else.
uint32_t stampOfSeconds(std::optional<int64_t> seconds);

// Stores year, month, day, hour, minute and second, each a full 32-bit store.
void storeFields(const CivilTime &fields, int32_t *year, int32_t *month, int32_t *day,
                 int32_t *hour, int32_t *minute, int32_t *second);

} // namespace mf

#endif
