// Private to the library: time stamps and calendar fields shared by the
// time exports.
#ifndef MF_TIME_CALENDAR_H
#define MF_TIME_CALENDAR_H

#include <QDateTime>

#include <cstdint>

namespace mf {

// The stamp that stands for "no moment"; no moment in range maps to it.
inline constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

// The local moment at which the clock shows exactly date and time; invalid
// for an hour the clock skips.
QDateTime existingLocalMoment(QDate date, QTime time);

// The local moment of the fields: invalid for a date that does not exist,
// midnight of the date for an invalid time of day.
QDateTime momentOfFields(int32_t year, int32_t month, int32_t day,
                         int32_t hour, int32_t minute, int32_t second);

// The stamp of a moment in 1970-01-01 00:00:00 .. 2106-02-07 06:28:14 UTC;
// kNoStamp for an invalid moment and for any moment outside.
uint32_t stampOf(const QDateTime &moment);

// Stores year, month, day, hour, minute and second of a local reading.
void storeFields(const QDateTime &local, int32_t *year, int32_t *month, int32_t *day,
                 int32_t *hour, int32_t *minute, int32_t *second);

} // namespace mf

#endif
