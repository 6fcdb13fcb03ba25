#include "time/zone/calendar.h"

#include "time/zone/local_clock.h"
#include "time/zone/zone.h"


namespace mf {

namespace {

// Days and years are counted from 1 March of year 0 (1 BC), so that a leap
// day ends its year; eras are the 400-year cycles of the calendar.
constexpr int64_t kDaysPerEra = 146097;
constexpr int64_t kDaysFrom0000To1970 = 719468;

int64_t astronomicalYear(int32_t year) { return year < 0 ? int64_t{year} + 1 : year; }

int32_t calendarYear(int64_t year) { return static_cast<int32_t>(year <= 0 ? year - 1 : year); }

// Counts that fit are worked in 32 bits: on 32-bit x86 every 64-bit
// division is a call into the runtime. Within a million years of 1970
// nothing below leaves 32 bits.
constexpr int64_t kNarrowDays = int64_t{1} << 28;
constexpr int64_t kNarrowYears = 1000000;

template <typename Int>
Int floorDivideIn(Int a, Int b)
{
    return (a >= 0 ? a : a - b + 1) / b;
}

template <typename Int>
Int daysFromCivilIn(Int y, int32_t month, int32_t day)
{
    y -= month <= 2 ? 1 : 0;
    const Int era = floorDivideIn<Int>(y, 400);
    const Int yearOfEra = y - era * 400;
    const Int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const Int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * static_cast<Int>(kDaysPerEra) + dayOfEra - static_cast<Int>(kDaysFrom0000To1970);
}

template <typename Int>
CivilDate civilFromDaysIn(Int days)
{
    const Int z = days + static_cast<Int>(kDaysFrom0000To1970);
    const Int era = floorDivideIn<Int>(z, static_cast<Int>(kDaysPerEra));
    const Int dayOfEra = z - era * static_cast<Int>(kDaysPerEra);
    const Int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const Int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const Int mp = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    return {int64_t{yearOfEra} + int64_t{era} * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Within the narrow range a date comes from a few multiplications: the
// day count is shifted by whole 400-year cycles to stay positive, then
// centuries, years of the century and days of the year (from 1 March)
// each follow from one multiplication and shift, as Neri and Schneider
// showed (Euclidean affine functions, 2021).
constexpr uint32_t kShiftCycles = 1838;
constexpr uint32_t kShiftDays = static_cast<uint32_t>(kDaysFrom0000To1970 + kDaysPerEra * kShiftCycles);
static_assert(kShiftDays > kNarrowDays && 4 * (uint64_t{kShiftDays} + kNarrowDays) + 3 < (uint64_t{1} << 32));

CivilDate civilFromNarrowDays(int32_t days)
{
    const uint32_t n = static_cast<uint32_t>(days) + kShiftDays;
    const uint32_t n1 = 4 * n + 3;
    const uint32_t century = n1 / static_cast<uint32_t>(kDaysPerEra);
    const uint32_t dayOfCentury = n1 % static_cast<uint32_t>(kDaysPerEra) / 4;
    const uint64_t p2 = uint64_t{2939745} * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<uint32_t>(p2 >> 32);
    const uint32_t dayOfYear = static_cast<uint32_t>(p2) / 2939745 / 4;
    const uint32_t n3 = 2141 * dayOfYear + 197913;
    const uint32_t month = n3 >> 16;
    const uint32_t day = (n3 & 0xFFFF) / 2141 + 1;
    const bool january = dayOfYear >= 306; // or February
    const auto year = static_cast<int32_t>(100 * century + yearOfCentury) - static_cast<int32_t>(400 * kShiftCycles);
    return {int64_t{year} + (january ? 1 : 0), static_cast<int32_t>(january ? month - 12 : month),
            static_cast<int32_t>(day)};
}

} // namespace

int64_t floorDivide(int64_t a, int64_t b) { return floorDivideIn<int64_t>(a, b); }

// 86400 is 128 * 675: a shift, then a division in 32 bits.
int64_t daysOfSeconds(int64_t seconds)
{
    if (seconds > -(kNarrowDays << 7) && seconds < (kNarrowDays << 7))
        return floorDivideIn<int32_t>(static_cast<int32_t>(seconds >> 7), 675);
    return floorDivide(seconds, kSecondsPerDay);
}

bool isLeapYear(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int32_t daysInMonth(int64_t y, int32_t month)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(y) ? 29 : kDays[month - 1];
}

int64_t daysFromCivil(int64_t y, int32_t month, int32_t day)
{
    if (y > -kNarrowYears && y < kNarrowYears)
        return daysFromCivilIn<int32_t>(static_cast<int32_t>(y), month, day);
    return daysFromCivilIn<int64_t>(y, month, day);
}

CivilDate civilFromDays(int64_t days)
{
    if (days > -kNarrowDays && days < kNarrowDays)
        return civilFromNarrowDays(static_cast<int32_t>(days));
    return civilFromDaysIn<int64_t>(days);
}

CivilTime fieldsOfSeconds(int64_t seconds)
{
    const int64_t days = daysOfSeconds(seconds);
    const auto rest = static_cast<int32_t>(seconds - days * kSecondsPerDay);
    const CivilDate date = civilFromDays(days);
    return {calendarYear(date.year), date.month, date.day, rest / 3600, rest / 60 % 60, rest % 60};
}

CivilTime localFieldsAt(const Zone &zone, int64_t stamp)
{
    int32_t leapSecondsShown = 0;
    CivilTime fields = fieldsOfSeconds(stamp + zone.offsetShowingAt(stamp, &leapSecondsShown));
    fields.second += leapSecondsShown;
    return fields;
}

bool isCalendarDay(int32_t year, int32_t month, int32_t day)
{
    return year != 0 && month >= 1 && month <= 12 && day >= 1
        && day <= daysInMonth(astronomicalYear(year), month);
}

bool isTimeOfDay(int32_t hour, int32_t minute, int32_t second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

int64_t secondsAsIfUtc(const CivilTime &f)
{
    return daysFromCivil(astronomicalYear(f.year), f.month, f.day) * kSecondsPerDay
         + f.hour * 3600 + f.minute * 60 + f.second;
}

namespace {

// Whether a stamp shows the fields that the local second asIfUtc names,
// given the offset that would take it there.
bool shows(const Zone &zone, int64_t stamp, int32_t offset, const CivilTime &local)
{
    if (zone.leapSecondsShownAt(stamp) == 0)
        return zone.offsetAt(stamp) == offset;
    const CivilTime f = localFieldsAt(zone, stamp);
    return f.year == local.year && f.month == local.month && f.day == local.day
        && f.hour == local.hour && f.minute == local.minute && f.second == local.second;
}

// The offset in force a day before the fields gives the first candidate,
// which shows the fields when that offset is still in force there;
// otherwise the offset it shows gives the next candidate. While the
// offset changes at most once from a day before the fields to a day
// after them, the first candidate that shows the fields is the first
// second that does, and two that do not mean the clock skips the fields.
std::optional<int64_t> walkToFirstSecondShowing(const Zone &zone, int64_t asIfUtc)
{
    const int32_t dayBefore = zone.offsetAt(asIfUtc - kSecondsPerDay);
    int32_t offset = dayBefore;
    for (int tries = 0; tries < 2; ++tries) {
        const int64_t candidate = asIfUtc - offset;
        const int32_t there = zone.offsetAt(candidate);
        if (there == offset)
            return candidate;
        if (there == dayBefore)
            break;
        offset = there;
    }
    return std::nullopt;
}

} // namespace

// The C library's own join of local fields (mktime) is not used: in a
// repeated hour its choice follows the history of earlier calls. Each
// offset the zone has at a stamp that could show the fields names one
// candidate, the stamp it would take there; the earliest candidate that
// shows the fields is the first stamp that does, however many changes lie
// between. A zone that cannot list its offsets gets a walk.
std::optional<int64_t> firstUtcSecondShowing(const Zone &zone, const CivilTime &local)
{
    const int64_t asIfUtc = secondsAsIfUtc(local);
    const std::optional<OffsetRange> range = zone.offsetRange();
    if (!range)
        return walkToFirstSecondShowing(zone, asIfUtc);
    OffsetSet offsets;
    zone.offsetsWithin(asIfUtc - range->most, asIfUtc - range->least, offsets);
    std::optional<int64_t> first;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t candidate = asIfUtc - offsets[i];
        if ((!first || candidate < *first) && shows(zone, candidate, offsets[i], local))
            first = candidate;
    }
    return first;
}

uint32_t stampOfFields(const CivilTime &local)
{
    if (!isCalendarDay(local.year, local.month, local.day))
        return kNoStamp;
    CivilTime fields = local;
    if (!isTimeOfDay(local.hour, local.minute, local.second))
        fields.hour = fields.minute = fields.second = 0;
    const ZoneReading zone = readLocalZone();
    return stampOfSeconds(firstUtcSecondShowing(*zone, fields));
}

uint32_t stampOfSeconds(std::optional<int64_t> seconds)
{
    if (!seconds || *seconds < 0 || *seconds >= int64_t{kNoStamp})
        return kNoStamp;
    return static_cast<uint32_t>(*seconds);
}

void storeFields(const CivilTime &f, int32_t *year, int32_t *month, int32_t *day,
                 int32_t *hour, int32_t *minute, int32_t *second)
{
    *year = f.year;
    *month = f.month;
    *day = f.day;
    *hour = f.hour;
    *minute = f.minute;
    *second = f.second;
}

} // namespace mf
