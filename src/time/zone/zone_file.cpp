#include "time/zone/zone_file.h"

#include "time/zone/calendar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mf {

namespace {

// Big-endian fields of a TZif file, read with bounds checks.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    bool has(uint64_t n) const { return at_ <= data_.size() && data_.size() - at_ >= n; }
    size_t at() const { return at_; }
    size_t size() const { return data_.size(); }
    void seek(size_t to) { at_ = to; }
    void skip(size_t n) { at_ += n; }
    uint8_t byte() { return static_cast<uint8_t>(data_[at_++]); }
    uint32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    int64_t time(size_t width)
    {
        if (width == 4)
            return static_cast<int32_t>(word());
        const uint64_t high = word();
        return static_cast<int64_t>(high << 32 | word());
    }
    std::string_view take(size_t n)
    {
        const std::string_view part = data_.substr(at_, n);
        at_ += n;
        return part;
    }

private:
    std::string_view data_;
    size_t at_ = 0;
};

// The counts of a header, each a signed 32-bit number widened to 64 bits
// and then taken as unsigned, as the C library takes them.
struct Header {
    uint8_t version;
    uint64_t utIndicators, standardIndicators, leaps, changes, types, chars;

    bool huge() const
    {
        return (utIndicators | standardIndicators | leaps | changes | types | chars) >> 31;
    }
    uint64_t bodySize(uint64_t timeWidth) const
    {
        return changes * (timeWidth + 1) + types * 6 + chars + leaps * (timeWidth + 4)
             + standardIndicators + utIndicators;
    }
};

uint64_t widened(uint32_t count)
{
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(count)));
}

std::optional<Header> readHeader(Bytes &in)
{
    if (!in.has(44))
        return std::nullopt;
    if (std::memcmp(in.take(4).data(), "TZif", 4) != 0)
        return std::nullopt;
    Header h{};
    h.version = in.byte();
    in.skip(15);
    uint64_t *counts[] = {&h.utIndicators, &h.standardIndicators, &h.leaps,
                          &h.changes, &h.types, &h.chars};
    for (uint64_t *count : counts)
        *count = widened(in.word());
    if (h.standardIndicators > h.types || h.utIndicators > h.types)
        return std::nullopt;
    return h;
}

// Any version byte but 0 means 64-bit data after the 32-bit data, whose
// length the first header's counts give, wrapping as the C library's
// arithmetic does; a position before the start cannot be reached.
bool skipToSecondHeader(Bytes &in, const Header &first)
{
    const auto skip = static_cast<int64_t>(first.bodySize(4));
    const auto at = static_cast<int64_t>(in.at());
    if ((skip < 0 && at + skip < 0) || (skip > 0 && skip > INT64_MAX - at))
        return false;
    in.seek(static_cast<size_t>(std::min<int64_t>(at + skip, static_cast<int64_t>(in.size()) + 1)));
    return true;
}

struct Type {
    int32_t offset;
    bool summer;
};

// The types after the change list: offset, summer flag (0 or 1 only) and a
// name index that may point at most just past the names.
std::optional<std::vector<Type>> readTypes(Bytes &in, const Header &h)
{
    std::vector<Type> types(h.types);
    for (Type &type : types) {
        type.offset = static_cast<int32_t>(in.word());
        const uint8_t summer = in.byte();
        const uint8_t name = in.byte();
        if (summer > 1 || name > h.chars)
            return std::nullopt;
        type.summer = summer == 1;
    }
    return types;
}

std::optional<std::vector<RuleZone::Leap>> readLeaps(Bytes &in, const Header &h, size_t width)
{
    std::vector<RuleZone::Leap> leaps(h.leaps);
    for (RuleZone::Leap &leap : leaps) {
        leap.at = in.time(width);
        leap.total = static_cast<int32_t>(in.word());
    }
    return leaps;
}

// Version 2 on: what follows the data is a newline, the rule line and one
// more byte that is not looked at; the line ends at a NUL, and may hold
// more lines. Anything else there means no rules.
std::string_view ruleLine(Bytes &in)
{
    if (!in.has(2) || in.byte() != '\n')
        return {};
    const std::string_view text = in.take(in.size() - in.at() - 1);
    return text.substr(0, text.find('\0'));
}

} // namespace

bool RuleZone::inRules(int64_t stamp) const
{
    return rules_ && !changes_.empty() && stamp >= changes_.back();
}

int32_t RuleZone::zoneOffsetAt(int64_t stamp) const
{
    if (!firstCutAfterSpanStart_.empty() && static_cast<uint64_t>(stamp) < (uint64_t{1} << 32)) {
        const size_t span = static_cast<size_t>(stamp >> kSpanShift);
        const auto after = std::upper_bound(cuts_.begin() + firstCutAfterSpanStart_[span],
                                            cuts_.begin() + firstCutAfterSpanStart_[span + 1], stamp);
        return offsetFromCut_[static_cast<size_t>(after - cuts_.begin()) - 1];
    }
    if (changes_.empty() || stamp < changes_.front())
        return offsetBefore_;
    if (stamp >= changes_.back())
        return rules_ ? offsetUnderPosixRules(*rules_, stamp) : offsetAfter_.back();
    const auto next = std::upper_bound(changes_.begin(), changes_.end(), stamp);
    return offsetAfter_[static_cast<size_t>(next - changes_.begin()) - 1];
}

// The last leap at or before the stamp, searched from the end, sets the
// count; at that very stamp a count that grew shows its seconds past 59,
// one more for each leap of the same run just before.
RuleZone::LeapReading RuleZone::leapAt(int64_t stamp) const
{
    size_t i = leaps_.size();
    if (leapsSorted_) {
        i = static_cast<size_t>(std::upper_bound(leaps_.begin(), leaps_.end(), stamp,
                                                 [](int64_t t, const Leap &l) { return t < l.at; })
                                - leaps_.begin());
    } else {
        while (i > 0 && stamp < leaps_[i - 1].at)
            --i;
    }
    if (i == 0)
        return {0, 0};
    --i;
    LeapReading reading{leaps_[i].total, 0};
    if (stamp != leaps_[i].at || leaps_[i].total <= (i == 0 ? 0 : leaps_[i - 1].total))
        return reading;
    reading.shown = 1;
    const auto nextSecond = [](int64_t at) { return static_cast<int64_t>(static_cast<uint64_t>(at) + 1); };
    for (; i > 0 && leaps_[i].at == nextSecond(leaps_[i - 1].at)
           && leaps_[i].total == leaps_[i - 1].total + 1;
         --i)
        ++reading.shown;
    return reading;
}

int32_t RuleZone::offsetAt(int64_t stamp) const
{
    return leaps_.empty() ? zoneOffsetAt(stamp) : zoneOffsetAt(stamp) - leapAt(stamp).total;
}

int32_t RuleZone::leapSecondsShownAt(int64_t stamp) const
{
    return leaps_.empty() ? 0 : leapAt(stamp).shown;
}

int32_t RuleZone::offsetShowingAt(int64_t stamp, int32_t *leapSecondsShown) const
{
    if (leaps_.empty()) {
        *leapSecondsShown = 0;
        return zoneOffsetAt(stamp);
    }
    const LeapReading leap = leapAt(stamp);
    *leapSecondsShown = leap.shown;
    return zoneOffsetAt(stamp) - leap.total;
}

void RuleZone::addOffsetsAt(int64_t stamp, OffsetSet &offsets) const
{
    const LeapReading leap = leaps_.empty() ? LeapReading{0, 0} : leapAt(stamp);
    if (!changesSorted_) {
        // Changes out of order: any of the zone's offsets may hold anywhere.
        for (int32_t offset : zoneOffsets_)
            offsets.add(offset - leap.total);
    } else if (inRules(stamp)) {
        // The rules may change the offset anywhere after this.
        offsets.add(rules_->standardOffset - leap.total);
        if (rules_->hasSummer)
            offsets.add(rules_->summerOffset - leap.total);
    }
    const int32_t offset = zoneOffsetAt(stamp) - leap.total;
    offsets.add(offset);
    if (leap.shown)
        offsets.add(offset + leap.shown);
}

// The offset changes only at a listed change, at a leap second and under
// the rules, so the offsets at those within the window are all of them.
void RuleZone::offsetsWithin(int64_t from, int64_t to, OffsetSet &offsets) const
{
    addOffsetsAt(from, offsets);
    for (auto it = std::upper_bound(changes_.begin(), changes_.end(), from);
         changesSorted_ && it != changes_.end() && *it <= to; ++it)
        addOffsetsAt(*it, offsets);
    for (const Leap &leap : leaps_)
        if (leap.at > from && leap.at <= to)
            addOffsetsAt(leap.at, offsets);
}

bool RuleZone::findRange(std::vector<int32_t> zoneOffsets)
{
    std::sort(zoneOffsets.begin(), zoneOffsets.end());
    zoneOffsets.erase(std::unique(zoneOffsets.begin(), zoneOffsets.end()), zoneOffsets.end());
    zoneOffsets_ = std::move(zoneOffsets);
    changesSorted_ = std::is_sorted(changes_.begin(), changes_.end());
    leapsSorted_ = std::is_sorted(leaps_.begin(), leaps_.end(),
                                  [](const Leap &a, const Leap &b) { return a.at < b.at; });
    int64_t fewest = 0, mostCounted = 0;
    for (const Leap &leap : leaps_) {
        fewest = std::min<int64_t>(fewest, leap.total);
        mostCounted = std::max<int64_t>(mostCounted, leap.total);
    }
    // A run of leap seconds shows at most one second past 59 per leap.
    const int64_t least = zoneOffsets_.front() - mostCounted;
    const int64_t most = zoneOffsets_.back() - fewest + static_cast<int64_t>(leaps_.size());
    if (least < INT32_MIN || most > INT32_MAX)
        return false;
    range_ = {static_cast<int32_t>(least), static_cast<int32_t>(most)};
    return true;
}

// The answer changes only at a listed change and, under the rules, at a
// change of theirs or a new year: at those it is asked once and listed.
void RuleZone::listStampOffsets()
{
    constexpr int64_t kEnd = int64_t{1} << 32;
    if (!changesSorted_)
        return;
    std::vector<int64_t> cuts{0};
    for (int64_t change : changes_)
        if (change > 0 && change < kEnd)
            cuts.push_back(change);
    if (rules_ && !changes_.empty() && changes_.back() < kEnd) {
        const int64_t from = std::max<int64_t>(changes_.back(), 0);
        for (int64_t year = yearOfSeconds(from); year <= yearOfSeconds(kEnd); ++year) {
            const SummerSpan span = summerSpanIn(*rules_, year);
            for (int64_t cut : {daysFromCivil(year, 1, 1) * kSecondsPerDay, span.start, span.end})
                if (cut > from && cut < kEnd)
                    cuts.push_back(cut);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<int32_t> offsets;
    for (int64_t cut : cuts)
        offsets.push_back(zoneOffsetAt(cut));
    std::vector<uint32_t> firstAfter(kSpans + 1);
    for (size_t span = 0; span <= kSpans; ++span)
        firstAfter[span] = static_cast<uint32_t>(
            std::upper_bound(cuts.begin(), cuts.end(), static_cast<int64_t>(span) << kSpanShift)
            - cuts.begin());
    cuts_ = std::move(cuts);
    offsetFromCut_ = std::move(offsets);
    firstCutAfterSpanStart_ = std::move(firstAfter);
}

std::unique_ptr<RuleZone> RuleZone::fromRules(const YearRules &rules)
{
    auto zone = std::make_unique<RuleZone>();
    zone->rules_ = rules;
    zone->offsetBefore_ = rules.standardOffset;
    if (rules.hasSummer) {
        // No changes listed: the rules hold from the start.
        zone->changes_.push_back(INT64_MIN);
        zone->offsetAfter_.push_back(rules.standardOffset);
    }
    zone->findRange(rules.hasSummer ? std::vector<int32_t>{rules.standardOffset, rules.summerOffset}
                                    : std::vector<int32_t>{rules.standardOffset});
    zone->listStampOffsets();
    return zone;
}

std::unique_ptr<RuleZone> RuleZone::fromFile(std::string_view bytes)
{
    Bytes in(bytes);
    auto header = readHeader(in);
    size_t width = 4;
    if (header && header->version != 0) {
        if (!skipToSecondHeader(in, *header))
            return nullptr;
        header = readHeader(in);
        width = 8;
    }
    if (!header || header->huge())
        return nullptr;
    const Header &h = *header;
    // Version 2 on: at least the newline and one byte after the data.
    if (!in.has(h.bodySize(width) + (width == 8 ? 2 : 0)))
        return nullptr;
    auto zone = std::make_unique<RuleZone>();
    zone->changes_.resize(h.changes);
    for (int64_t &change : zone->changes_)
        change = in.time(width);
    std::vector<uint8_t> typeOfChange(h.changes);
    for (uint8_t &type : typeOfChange) {
        type = in.byte();
        if (type >= h.types)
            return nullptr;
    }
    const auto types = readTypes(in, h);
    if (!types || types->empty())
        return nullptr;
    in.skip(h.chars);
    auto leaps = readLeaps(in, h, width);
    if (!leaps)
        return nullptr;
    zone->leaps_ = std::move(*leaps);
    in.skip(h.standardIndicators + h.utIndicators);

    std::vector<int32_t> typeOffsets;
    for (const Type &type : *types)
        typeOffsets.push_back(type.offset);
    for (uint8_t type : typeOfChange)
        zone->offsetAfter_.push_back((*types)[type].offset);
    const auto plain = std::find_if(types->begin(), types->end(), [](const Type &t) { return !t.summer; });
    zone->offsetBefore_ = (plain == types->end() ? types->front() : *plain).offset;

    // The rules count only after a change.
    const std::string_view rules = width == 8 ? ruleLine(in) : std::string_view();
    if (!rules.empty() && !zone->changes_.empty()) {
        zone->rules_ = parsePosixRules(rules);
        if (!zone->rules_)
            return nullptr;
        typeOffsets.push_back(zone->rules_->standardOffset);
        if (zone->rules_->hasSummer)
            typeOffsets.push_back(zone->rules_->summerOffset);
    }
    if (!zone->findRange(std::move(typeOffsets)))
        return nullptr;
    zone->listStampOffsets();
    return zone;
}

} // namespace mf
