#include "time/local_clock.h"

namespace mf {

QDateTime localFromUtcSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds); }

QDateTime localMoment(QDate date, QTime time) { return QDateTime(date, time); }

QDateTime currentLocal() { return QDateTime::currentDateTime(); }

} // namespace mf
