// Private to the library: readings of the machine's local clock. One file
// per Qt major version, chosen in CMake: Qt 5's own local-time path maps
// moments after 2037 onto earlier years and misses daylight-saving changes
// there, so Qt 5 reads the zone database through QTimeZone instead.
#ifndef MF_TIME_LOCAL_CLOCK_H
#define MF_TIME_LOCAL_CLOCK_H

#include <QDateTime>

namespace mf {

// The local reading (date, time, offsetFromUtc) of a count of seconds
// since 1970-01-01 00:00:00 UTC.
QDateTime localFromUtcSeconds(qint64 seconds);

// The present moment on the local clock, read once.
QDateTime currentLocal();

} // namespace mf

#endif
