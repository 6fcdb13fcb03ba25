#include "time/local_clock.h"

#include <QDateTime>
#include <QTimeZone>

// Qt 5's own local-time path maps moments after 2037 onto earlier years and
// misses daylight-saving changes there, so the zone is read through
// QTimeZone. Should Qt be unable to read it, Qt::LocalTime is the fallback.
namespace mf {

void followLocalZone() {}

LocalReading localReadingAt(int64_t utcSeconds)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime local = zone.isValid() ? QDateTime::fromSecsSinceEpoch(utcSeconds, zone)
                                           : QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    return {{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()},
            local.offsetFromUtc()};
}

} // namespace mf
