#include "reference_time.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <set>
#include <unistd.h>

namespace mfcheck {
namespace {

Fields fieldsOf(const std::tm &tm)
{
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace

std::string referenceZone()
{
    if (const char *tz = std::getenv("TZ"))
        return std::string("TZ=") + tz;
    char target[PATH_MAX];
    const ssize_t size = readlink("/etc/localtime", target, sizeof target - 1);
    if (size <= 0)
        return "/etc/localtime";
    return "/etc/localtime -> " + std::string(target, size_t(size));
}

void referenceReload() { tzset(); }

LocalTime referenceLocal(int64_t stamp)
{
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {fieldsOf(tm), tm.tm_gmtoff, tm.tm_isdst > 0, tm.tm_zone ? tm.tm_zone : ""};
}

Fields utcFields(int64_t stamp)
{
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fieldsOf(tm);
}

int64_t utcStamp(const Fields &f)
{
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    return timegm(&tm);
}

std::optional<int64_t> referenceStamp(const Fields &fields)
{
    if (utcFields(utcStamp(fields)) != fields)
        return std::nullopt;
    // Each offset in force within two days either side is a candidate.
    const int64_t base = utcStamp(fields);
    std::set<long> offsets;
    for (int64_t step = -16; step <= 16; ++step)
        offsets.insert(referenceLocal(base + step * 10800).offset);
    std::optional<int64_t> earliest;
    for (long offset : offsets) {
        const int64_t candidate = base - offset;
        if (referenceLocal(candidate).fields == fields && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    return earliest;
}

} // namespace mfcheck
