/*
 * Turns the bytes of a TZif file, or a set of yearly rules, into a RuleZone and answers offset
 * questions from it. fromFile walks the bytes in file order through Bytes; the header's counts
 * give the size of the body, whose presence is checked before the unchecked reads begin. offsetAt
 * and offsetsWithin then share the list of changes, the offset that holds before it and the
 * optional rules that hold after it.
 */
#include "time/zone_file.h"

#include <algorithm>
#include <cstring>

namespace mf {

namespace {

// Big-endian fields of a TZif file, read with bounds checks.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}

    // The reading methods and skip() check nothing themselves, so callers ask this first.
    // Comparing at_ with the size before subtracting keeps the unsigned difference from wrapping.
    bool has(size_t n) const { return at_ <= data_.size() && data_.size() - at_ >= n; }
    size_t at() const { return at_; }
    void skip(size_t n) { at_ += n; }
    uint8_t byte() { return static_cast<uint8_t>(data_[at_++]); }
    uint32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    // Four-byte times are signed: the word goes through int32_t so that moments before 1970 stay
    // negative.
    int64_t time(size_t width)
    {
        if (width == 4)
            return static_cast<int32_t>(word());
        const uint64_t high = word();
        return static_cast<int64_t>(high << 32 | word());
    }
    std::string_view rest() const { return data_.substr(std::min(at_, data_.size())); }

private:
    std::string_view data_;
    size_t at_ = 0;
};

struct Header {
    char version;
    uint32_t utIndicators, standardIndicators, leaps, changes, types, chars;

    // A change takes its time plus one byte of type index, a type six bytes. At width 8, 2
    // changes, 1 type and 4 chars make 16 + 2 + 6 + 4 = 28 bytes, with no leaps or indicators.
    size_t bodySize(size_t timeWidth) const
    {
        return changes * timeWidth + changes + types * 6 + chars + leaps * (timeWidth + 4)
             + standardIndicators + utIndicators;
    }
};

std::optional<Header> readHeader(Bytes &in)
{
    if (!in.has(44))
        return std::nullopt;
    char magic[4];
    for (char &c : magic)
        c = static_cast<char>(in.byte());
    if (std::memcmp(magic, "TZif", 4) != 0)
        return std::nullopt;
    Header h{};
    h.version = static_cast<char>(in.byte());
    in.skip(15);
    h.utIndicators = in.word();
    h.standardIndicators = in.word();
    h.leaps = in.word();
    h.changes = in.word();
    h.types = in.word();
    h.chars = in.word();
    // A change names its type in one byte, hence at most 256 types; at least one must exist
    // because fromFile falls back on types.front().
    if (h.types == 0 || h.types > 256 || h.changes > 100000 || h.chars > 100000
        || h.leaps > 100000)
        return std::nullopt;
    return h;
}

struct Type {
    int32_t offset;
    bool summer;
};

} // namespace

int32_t RuleZone::offsetAt(int64_t utcSeconds) const
{
    if (changes_.empty() || utcSeconds < changes_.front())
        return offsetBefore_;
    if (utcSeconds >= changes_.back())
        return rules_ ? offsetUnder(*rules_, yearOfSeconds(utcSeconds), utcSeconds)
                      : offsetAfter_.back();
    // The search needs changes_ in ascending order. With changes at 100 and 200, second 100 finds
    // 200 and steps back to index 0, so a change already counts at its own second.
    const auto next = std::upper_bound(changes_.begin(), changes_.end(), utcSeconds);
    return offsetAfter_[static_cast<size_t>(next - changes_.begin()) - 1];
}

int RuleZone::offsetsWithin(int64_t from, int64_t to, int32_t *offsets) const
{
    int n = 0;
    const auto add = [&](int32_t offset) {
        if (n < kOffsetRoom && std::find(offsets, offsets + n, offset) == offsets + n)
            offsets[n++] = offset;
    };
    add(offsetAt(from));
    auto it = std::upper_bound(changes_.begin(), changes_.end(), from);
    for (; it != changes_.end() && *it <= to; ++it)
        add(offsetAfter_[static_cast<size_t>(it - changes_.begin())]);
    // Both offsets go in without asking which of them the range really meets; the interface allows
    // extras.
    if (rules_ && !changes_.empty() && to >= changes_.back()) {
        add(rules_->standardOffset);
        if (rules_->hasSummer)
            add(rules_->summerOffset);
    }
    // Room ran out: no full list.
    return n < kOffsetRoom ? n : 0;
}

std::unique_ptr<RuleZone> RuleZone::fromRules(const YearRules &rules)
{
    auto zone = std::make_unique<RuleZone>();
    zone->rules_ = rules;
    // Without summer time changes_ stays empty and offsetAt returns this for every second.
    zone->offsetBefore_ = rules.standardOffset;
    if (rules.hasSummer) {
        // No changes listed: the rules hold from the start.
        zone->changes_.push_back(INT64_MIN);
        zone->offsetAfter_.push_back(rules.standardOffset);
    }
    return zone;
}

std::unique_ptr<RuleZone> RuleZone::fromFile(std::string_view bytes)
{
    Bytes in(bytes);
    auto header = readHeader(in);
    if (!header)
        return nullptr;
    size_t width = 4;
    if (header->version >= '2') {
        // The 64-bit data follow the 32-bit data of version 1.
        const size_t skip = header->bodySize(4);
        if (!in.has(skip))
            return nullptr;
        in.skip(skip);
        header = readHeader(in);
        if (!header)
            return nullptr;
        width = 8;
    }
    if (header->leaps != 0 || !in.has(header->bodySize(width)))
        return nullptr; // leap seconds: the C library's own reading
    auto zone = std::make_unique<RuleZone>();
    std::vector<uint8_t> typeOfChange(header->changes);
    zone->changes_.resize(header->changes);
    for (int64_t &change : zone->changes_)
        change = in.time(width);
    // The indexes precede the types in the file, so they are checked and kept here, then resolved
    // to offsets once the types are read.
    for (uint8_t &type : typeOfChange) {
        type = in.byte();
        if (type >= header->types)
            return nullptr;
    }
    std::vector<Type> types(header->types);
    for (Type &type : types) {
        type.offset = static_cast<int32_t>(in.word());
        type.summer = in.byte() != 0;
        in.skip(1); // its name
    }
    in.skip(header->chars + header->leaps * (width + 4) + header->standardIndicators
            + header->utIndicators);
    for (size_t i = 0; i < typeOfChange.size(); ++i)
        zone->offsetAfter_.push_back(types[typeOfChange[i]].offset);
    const auto plain = std::find_if(types.begin(), types.end(), [](const Type &t) { return !t.summer; });
    zone->offsetBefore_ = (plain == types.end() ? types.front() : *plain).offset;

    // Version 2 on: a POSIX TZ string between newlines for the time after
    // the last change; empty when there are no such rules.
    if (width == 8) {
        const std::string_view footer = in.rest();
        if (footer.size() < 2 || footer[0] != '\n')
            return nullptr;
        const size_t end = footer.find('\n', 1);
        if (end == std::string_view::npos)
            return nullptr;
        const std::string_view text = footer.substr(1, end - 1);
        // An empty text leaves rules_ unset, so the last change's offset goes on; a text that
        // cannot be parsed rejects the whole file.
        if (!text.empty()) {
            zone->rules_ = parsePosixRules(text);
            if (!zone->rules_)
                return nullptr;
        }
    }
    return zone;
}

} // namespace mf
