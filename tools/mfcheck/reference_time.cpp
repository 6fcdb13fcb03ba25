/*
 * Converts between calendar fields and stamps by integer arithmetic alone, and finds the stamp of
 * a local time by trial. referenceStamp reads the fields as UTC, gathers the offsets that
 * referenceLocal reports around that instant, and keeps a candidate only if it converts back to
 * the same fields.
 */
#include "reference_time.h"

#include <set>

namespace mfcheck {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years run from March here, which puts the leap day last; January and February count to the
    // year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369 and doy 306, so doe is 135080; 584388 + 135080 -
    // 719468 gives day 0.
    return era * 146097 + doe - 719468;
}

// Rounds down where C++ rounds towards zero: stamp -1 falls on day -1 with 86399 seconds, that is
// 23:59:59.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

Fields utcFields(int64_t stamp)
{
    const int64_t days = floorDiv(stamp, 86400);
    const int64_t secs = stamp - days * 86400;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return {int(y), int(m), int(d), int(secs / 3600), int(secs / 60 % 60), int(secs % 60)};
}

int64_t utcStamp(const Fields &f)
{
    return daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

std::optional<int64_t> referenceStamp(const Fields &fields, const std::vector<long> &near)
{
    // A date that does not exist comes back changed, as 30 February does in March.
    if (utcFields(utcStamp(fields)) != fields)
        return std::nullopt;
    // Each offset in force within two days either side is a candidate.
    const int64_t base = utcStamp(fields);
    std::set<long> offsets(near.begin(), near.end());
    for (int64_t step = -16; step <= 16; ++step)
        offsets.insert(referenceLocal(base + step * 10800).offset);
    std::optional<int64_t> earliest;
    for (long offset : offsets) {
        const int64_t candidate = base - offset;
        // In a repeated hour two offsets match, and the larger one gives the earlier stamp; in a
        // skipped hour none does.
        if (referenceLocal(candidate).fields == fields && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    return earliest;
}

} // namespace mfcheck
