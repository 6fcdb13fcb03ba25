#include "time/calendar.h"

#include "time/local_clock.h"

namespace mf {

QDateTime existingLocalMoment(QDate date, QTime time)
{
    const QDateTime moment = localMoment(date, time);
    // Some Qt versions move a time in a skipped hour instead of refusing it.
    if (!moment.isValid() || moment.date() != date || moment.time() != time)
        return {};
    return moment;
}

QDateTime momentOfFields(int32_t year, int32_t month, int32_t day,
                         int32_t hour, int32_t minute, int32_t second)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    QTime time(hour, minute, second, 0);
    if (!time.isValid())
        time = QTime(0, 0);
    return existingLocalMoment(date, time);
}

uint32_t stampOf(const QDateTime &moment)
{
    if (!moment.isValid())
        return kNoStamp;
    const qint64 seconds = moment.toSecsSinceEpoch();
    if (seconds < 0 || seconds >= qint64{kNoStamp})
        return kNoStamp;
    return static_cast<uint32_t>(seconds);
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
