#include "time/calendar.h"

#include "time/local_clock.h"

#include <initializer_list>

namespace mf {

namespace {

constexpr qint64 kDay = 86400;

qint64 secondsAsIfUtc(QDate date, QTime time)
{
    return QDate(1970, 1, 1).daysTo(date) * kDay + QTime(0, 0).secsTo(time);
}

} // namespace

// The date library's own join of local fields is not used: in a repeated
// hour its choice follows the C library's history of earlier calls, and
// Qt 5 gets some joins after 2037 wrong. Readings of UTC seconds hold, so
// each offset in force within a day of the fields is tried and kept when
// its second reads back as the fields.
std::optional<qint64> firstUtcSecondShowing(QDate date, QTime time)
{
    const qint64 asIfUtc = secondsAsIfUtc(date, time);
    std::optional<qint64> first;
    for (qint64 probe : {asIfUtc - kDay, asIfUtc, asIfUtc + kDay}) {
        const qint64 candidate = asIfUtc - localFromUtcSeconds(probe).offsetFromUtc();
        const QDateTime reading = localFromUtcSeconds(candidate);
        if (reading.date() == date && reading.time() == time && (!first || candidate < *first))
            first = candidate;
    }
    return first;
}

uint32_t stampOfFields(int32_t year, int32_t month, int32_t day,
                       int32_t hour, int32_t minute, int32_t second)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return kNoStamp;
    QTime time(hour, minute, second, 0);
    if (!time.isValid())
        time = QTime(0, 0);
    return stampOfSeconds(firstUtcSecondShowing(date, time));
}

uint32_t stampOfSeconds(std::optional<qint64> seconds)
{
    if (!seconds || *seconds < 0 || *seconds >= qint64{kNoStamp})
        return kNoStamp;
    return static_cast<uint32_t>(*seconds);
}

void storeFields(const QDateTime &local, int32_t *year, int32_t *month, int32_t *day,
                 int32_t *hour, int32_t *minute, int32_t *second)
{
    const QDate date = local.date();
    const QTime time = local.time();
    *year = date.year();
    *month = date.month();
    *day = date.day();
    *hour = time.hour();
    *minute = time.minute();
    *second = time.second();
}

} // namespace mf
