/*
 * Answers for local time from the C library, and names the zone from TZ or else from the target of
 * /etc/localtime.
 */
#include "reference_time.h"

#include <climits>
#include <cstdlib>
#include <ctime>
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
    // readlink writes no terminator, so size bounds the text; it fails where the path is no
    // symbolic link.
    if (size <= 0)
        return "/etc/localtime";
    return "/etc/localtime -> " + std::string(target, size_t(size));
}

// localtime_r need not look at TZ again by itself, so this has to follow a change of it.
void referenceReload() { tzset(); }

LocalTime referenceLocal(int64_t stamp)
{
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {fieldsOf(tm), tm.tm_gmtoff, tm.tm_isdst > 0, tm.tm_zone ? tm.tm_zone : ""};
}

} // namespace mfcheck
