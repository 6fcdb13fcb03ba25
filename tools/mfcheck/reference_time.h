// The system's own conversions between stamps and local time, as the time
// group compares the library with them: the C library's localtime_r on
// POSIX systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mfcheck {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const Fields &) const = default;
};

struct LocalTime {
    Fields fields;
    long offset = 0; // seconds east of UTC
    bool summer = false;
    std::string name; // the zone's abbreviation, such as CEST
    // Same rule of the zone data: offset, summer time and name.
    bool sameRule(const LocalTime &other) const
    {
        return offset == other.offset && summer == other.summer && name == other.name;
    }
};

// Where the zone comes from, for the report ("TZ=Europe/Berlin").
std::string referenceZone();
// Makes a new TZ count.
void referenceReload();
LocalTime referenceLocal(int64_t stamp);
// The earliest stamp the system shows as these fields; nullopt when it
// shows none (a skipped local time, a date that does not exist). Offsets
// (seconds east of UTC) in force near the fields are tried besides those
// found every three hours, so that a rule shorter than that is not missed.
std::optional<int64_t> referenceStamp(const Fields &fields, const std::vector<long> &offsets = {});

// Fields of a stamp in UTC, and back.
Fields utcFields(int64_t stamp);
int64_t utcStamp(const Fields &fields);

} // namespace mfcheck
