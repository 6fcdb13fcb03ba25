// Private to the library: the machine's local clock as QDateTime values.
// One file per Qt major version, chosen in CMake: Qt 5's own local-time path
// maps moments after 2037 onto earlier years and misses daylight-saving
// changes there, so Qt 5 reads the zone database through QTimeZone instead.
#ifndef MF_TIME_LOCAL_CLOCK_H
#define MF_TIME_LOCAL_CLOCK_H

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace mf {

// The local reading of a count of seconds since 1970-01-01 00:00:00 UTC.
QDateTime localFromUtcSeconds(qint64 seconds);

// A local date and time joined into one moment; invalid when Qt finds none.
QDateTime localMoment(QDate date, QTime time);

// The present moment on the local clock, read once.
QDateTime currentLocal();

} // namespace mf

#endif
