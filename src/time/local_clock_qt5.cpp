#include "time/local_clock.h"

#include <QTimeZone>

// The machine's zone comes from TZ or /etc/localtime. Should Qt be unable to
// read it, Qt::LocalTime (the C library's view) is the fallback.
namespace mf {

QDateTime localFromUtcSeconds(qint64 seconds)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return QDateTime::fromSecsSinceEpoch(seconds, zone);
}

QDateTime currentLocal()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(now, zone);
}

} // namespace mf
