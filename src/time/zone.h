// Private to the library: one reading of the machine's time zone. Each
// export takes one reading and asks it all its questions, so that a zone
// changing meanwhile cannot mix two zones into one answer. The platform
// layer (local_clock_posix.cpp, local_clock_win.cpp) makes the readings.
#ifndef MF_TIME_ZONE_H
#define MF_TIME_ZONE_H

#include <cstdint>

namespace mf {

class Zone {
public:
    virtual ~Zone() = default;

    // Seconds east of UTC in force at a UTC second.
    virtual int32_t offsetAt(int64_t utcSeconds) const = 0;

    // Stores into offsets (room for at least kOffsetRoom) every offset in
    // force at some second of [from, to], perhaps more; returns how many,
    // 0 when the zone cannot tell.
    virtual int offsetsWithin(int64_t from, int64_t to, int32_t *offsets) const = 0;

    static constexpr int kOffsetRoom = 16;
};

} // namespace mf

#endif
