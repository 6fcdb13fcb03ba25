// Private to the library: time stamps and calendar fields shared by the
// time exports.
#ifndef MF_TIME_CALENDAR_H
#define MF_TIME_CALENDAR_H

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

namespace mf {

// The stamp that stands for "no moment"; no moment in range maps to it.
inline constexpr uint32_t kNoStamp = 0xFFFFFFFFu;

// The first UTC second at which the local clock shows exactly date and
// time; none for a time the clock skips (daylight-saving time begins).
std::optional<qint64> firstUtcSecondShowing(QDate date, QTime time);

// The stamp of local fields: kNoStamp for a date that does not exist, a
// skipped local time, or a moment outside the stamp range; an invalid time
// of day stands for midnight of the date.
uint32_t stampOfFields(int32_t year, int32_t month, int32_t day,
                       int32_t hour, int32_t minute, int32_t second);

// Seconds in 1970-01-01 00:00:00 .. 2106-02-07 06:28:14 UTC as a stamp;
// kNoStamp for anything else.
uint32_t stampOfSeconds(std::optional<qint64> seconds);

// Stores year, month, day, hour, minute and second of a local reading.
void storeFields(const QDateTime &local, int32_t *year, int32_t *month, int32_t *day,
                 int32_t *hour, int32_t *minute, int32_t *second);

} // namespace mf

#endif
