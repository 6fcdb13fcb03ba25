#include "time/local_clock.h"

#include <QTimeZone>

#include <initializer_list>

// The machine's zone comes from TZ or /etc/localtime. Should Qt be unable to
// read it, Qt::LocalTime (the C library's view) is the fallback.
namespace mf {

namespace {

constexpr qint64 kDay = 86400;

// Qt 5 takes some local times after 2037 to the wrong side of a
// daylight-saving change, both when it joins local fields and when it counts
// the seconds of a zone-bound value, while its readings of UTC seconds hold.
// So the moment is the UTC second whose reading shows the date and time,
// tried with the offsets in force a day around it (of two, in a repeated
// hour, the later, as Qt 6 chooses), and it is kept at its fixed offset.
QDateTime zoneMoment(const QTimeZone &zone, QDate date, QTime time)
{
    const qint64 asIfUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    QDateTime found;
    for (qint64 probe : {asIfUtc - kDay, asIfUtc, asIfUtc + kDay}) {
        const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(probe, Qt::UTC));
        const qint64 candidate = asIfUtc - offset;
        const QDateTime reading = QDateTime::fromSecsSinceEpoch(candidate, zone);
        if (reading.date() != date || reading.time() != time)
            continue;
        if (!found.isValid() || candidate > found.toSecsSinceEpoch())
            found = QDateTime::fromSecsSinceEpoch(candidate, Qt::OffsetFromUTC, offset);
    }
    return found;
}

} // namespace

QDateTime localFromUtcSeconds(qint64 seconds)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    return QDateTime::fromSecsSinceEpoch(seconds, zone);
}

QDateTime localMoment(QDate date, QTime time)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return QDateTime(date, time, Qt::LocalTime);
    return zoneMoment(zone, date, time);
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
