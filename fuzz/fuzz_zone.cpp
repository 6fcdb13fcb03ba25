// The zone reader: a zone file (first byte even) or a POSIX TZ string
// (odd; with 2 set, as without a posixrules file) is read without fault, and what it accepts holds together: fields
// of a calendar, offsets within the zone's own range (a TZ string's within
// 26 hours), and the first moment showing a stamp's fields at or before it
// and showing them too.
#include "fuzz_input.h"
#include "time/zone/calendar.h"
#include "time/zone/zone_file.h"
#include "time/zone/zone_rules.h"

#include <string_view>

namespace {

bool sameFields(const mf::CivilTime &a, const mf::CivilTime &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour
        && a.minute == b.minute && a.second == b.second;
}

void checkStamp(const mf::Zone &zone, int64_t stamp)
{
    const mf::OffsetRange range = *zone.offsetRange();
    const int32_t offset = zone.offsetAt(stamp);
    const int32_t shown = zone.leapSecondsShownAt(stamp);
    fuzz::require(offset >= range.least && offset + shown <= range.most && shown >= 0);
    const mf::CivilTime f = mf::localFieldsAt(zone, stamp);
    fuzz::require(f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31);
    fuzz::require(f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59);
    fuzz::require(f.second >= 0 && f.second <= 59 + shown);
    if (f.second > 59)
        return; // no join takes 23:59:60
    const auto first = mf::firstUtcSecondShowing(zone, f);
    fuzz::require(first && *first <= stamp && sameFields(mf::localFieldsAt(zone, *first), f));
}

void checkZone(const mf::Zone &zone, fuzz::Input &input)
{
    for (int64_t stamp : {int64_t{0}, int64_t{78796800}, int64_t{1600000000}, int64_t{4294967295}})
        checkStamp(zone, stamp);
    uint32_t stamp = 0;
    while (input.take(&stamp))
        checkStamp(zone, stamp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    uint8_t selector = 0;
    if (!input.take(&selector))
        return 0;
    const fuzz::Text text = input.rest();
    const std::string_view bytes(reinterpret_cast<const char *>(text.data()), text.size());
    if (selector % 2 == 0) {
        if (const auto zone = mf::RuleZone::fromFile(bytes)) {
            // Stamps to try come from the input's tail.
            fuzz::Input tail(data + size - std::min<size_t>(size - 1, 16), std::min<size_t>(size - 1, 16));
            checkZone(*zone, tail);
        }
        return 0;
    }
    const auto rules =
        mf::parsePosixRules(bytes, selector & 2 ? mf::RuleFile::Absent : mf::RuleFile::Read);
    if (!rules)
        return 0;
    // 24:59:59 at most, and a summer offset left out is an hour more.
    constexpr int32_t kMost = 26 * 3600 - 1;
    for (int32_t offset : {rules->standardOffset, rules->summerOffset})
        fuzz::require(offset >= -kMost && offset <= kMost);
    fuzz::Input none(data, 0);
    checkZone(*mf::RuleZone::fromRules(*rules), none);
    return 0;
}
