// Private to the library: one reading of the machine's time zone. Each
// export takes one reading and asks it all its questions, so that a zone
// changing meanwhile cannot mix two zones into one answer. The platform
// layer (local_clock_posix.cpp, local_clock_win.cpp) makes the readings.
#ifndef MF_TIME_ZONE_H
#define MF_TIME_ZONE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mf {

// Offsets, the first few distinct and kept without allocating; past those
// (only odd zones get there) repeats are kept rather than searched for.
class OffsetSet {
public:
    void add(int32_t offset)
    {
        if (size_ < kInline) {
            for (size_t i = 0; i < size_; ++i)
                if (inline_[i] == offset)
                    return;
            inline_[size_] = offset;
        } else {
            more_.push_back(offset);
        }
        ++size_;
    }
    size_t size() const { return size_; }
    int32_t operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

private:
    static constexpr size_t kInline = 16;
    int32_t inline_[kInline];
    size_t size_ = 0;
    std::vector<int32_t> more_;
};

struct OffsetRange {
    int32_t least, most;
};

class Zone {
public:
    virtual ~Zone() = default;

    // Seconds to add to a stamp for what the local clock shows, counted as
    // if UTC: the offset east of UTC, less the leap seconds counted by then
    // where the zone counts them.
    virtual int32_t offsetAt(int64_t stamp) const = 0;

    // At a leap second being inserted, how far the seconds shown pass 59
    // (1 for 23:59:60); 0 at every other stamp.
    virtual int32_t leapSecondsShownAt(int64_t /*stamp*/) const { return 0; }

    // Both of the above in one call.
    virtual int32_t offsetShowingAt(int64_t stamp, int32_t *leapSecondsShown) const
    {
        *leapSecondsShown = leapSecondsShownAt(stamp);
        return offsetAt(stamp);
    }

    // The least and the greatest offset (as offsetAt) the zone ever has;
    // none when it cannot tell.
    virtual std::optional<OffsetRange> offsetRange() const = 0;

    // Adds every offset (as offsetAt, plus leapSecondsShownAt at a leap
    // second) in force at some stamp of [from, to], perhaps more.
    virtual void offsetsWithin(int64_t from, int64_t to, OffsetSet &offsets) const = 0;
};

} // namespace mf

#endif
