// Private to the library: a zone as the zone database's compiled files
// (TZif, versions 1 to 4, leap seconds included) describe it, or as a
// POSIX TZ string alone.
#ifndef MF_TIME_ZONE_FILE_H
#define MF_TIME_ZONE_FILE_H

#include "time/zone/zone.h"
#include "time/zone/zone_rules.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace mf {

// Offsets changing at listed stamps, then following rules, and leap
// seconds, as the C library reads such a file: before the first change the
// first type without summer time holds; from the last change on the rules,
// when the file has them, else the last change's offset.
class RuleZone final : public Zone {
public:
    int32_t offsetAt(int64_t stamp) const override;
    int32_t leapSecondsShownAt(int64_t stamp) const override;
    int32_t offsetShowingAt(int64_t stamp, int32_t *leapSecondsShown) const override;
    std::optional<OffsetRange> offsetRange() const override { return range_; }
    void offsetsWithin(int64_t from, int64_t to, OffsetSet &offsets) const override;

    // None for bytes that the C library would not read as such a file, and
    // for the few whose reading there depends on more than the file: a
    // rule line naming summer time without rules (its reading changes the
    // C library's zone for later calls), a rule month outside 1..12 (read
    // past the end of the C library's month table), a file without types
    // (no offset of the file to give), and offsets less leap-second counts
    // that pass 32 bits (68 years).
    static std::unique_ptr<RuleZone> fromFile(std::string_view bytes);
    static std::unique_ptr<RuleZone> fromRules(const YearRules &rules);

    struct Leap {
        int64_t at;
        int32_t total; // seconds counted from at on
    };

private:
    struct LeapReading {
        int32_t total, shown;
    };
    int32_t zoneOffsetAt(int64_t stamp) const;
    LeapReading leapAt(int64_t stamp) const;
    bool inRules(int64_t stamp) const;
    void addOffsetsAt(int64_t stamp, OffsetSet &offsets) const;
    // Keeps the offsets the zone has, and finds its range and its order;
    // false when the range passes 32 bits.
    bool findRange(std::vector<int32_t> zoneOffsets);
    // Lists the offsets of the stamps GetTime takes (below).
    void listStampOffsets();

    std::vector<int64_t> changes_;
    std::vector<int32_t> offsetAfter_; // one per change
    int32_t offsetBefore_ = 0;
    std::optional<YearRules> rules_;
    std::vector<Leap> leaps_;
    std::vector<int32_t> zoneOffsets_; // every offset of types and rules, once
    bool changesSorted_ = true;
    bool leapsSorted_ = true;
    OffsetRange range_{0, 0};

    // zoneOffsetAt for stamps 0 to 2^32 - 1, listed: the offset from each
    // cut to the next, cuts at every moment where the answer may change
    // (changes, and the rules' changes and years), and for each 2^20
    // seconds the first cut past its start. A lookup is a short search
    // within one such span.
    static constexpr int kSpanShift = 20;
    static constexpr size_t kSpans = size_t{1} << (32 - kSpanShift);
    std::vector<int64_t> cuts_;
    std::vector<int32_t> offsetFromCut_;
    std::vector<uint32_t> firstCutAfterSpanStart_; // kSpans + 1, empty: not listed
};

} // namespace mf

#endif
