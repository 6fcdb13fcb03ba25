/*
 * Converts through Qt's own local-time handling, with no QTimeZone object.
 */
#include "time/local_clock.h"

namespace mf {

QDateTime localFromUtcSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

QDateTime currentLocal() { return QDateTime::currentDateTime(); }

} // namespace mf
