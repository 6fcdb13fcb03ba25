#include "time/local_clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

// localtime_r reads the zone that the last tzset loaded. tzset compares TZ
// with the value it last loaded and is cheap while TZ is set; with TZ unset
// it asks the file system about /etc/localtime each time, at the cost of a
// dozen readings, so then it runs at most once a second. A change of TZ is
// seen by the next call, a new /etc/localtime within a second.
namespace mf {

namespace {

constexpr int64_t kNever = INT64_MIN;
std::atomic<int64_t> g_unsetZoneLoadedAt{kNever}; // coarse monotonic ms

int64_t coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void followLocalZone()
{
    if (std::getenv("TZ")) {
        tzset();
        if (g_unsetZoneLoadedAt.load(std::memory_order_relaxed) != kNever)
            g_unsetZoneLoadedAt.store(kNever, std::memory_order_relaxed);
        return;
    }
    const int64_t now = coarseMilliseconds();
    const int64_t loaded = g_unsetZoneLoadedAt.load(std::memory_order_relaxed);
    if (loaded != kNever && now - loaded < 1000)
        return;
    tzset();
    g_unsetZoneLoadedAt.store(now, std::memory_order_relaxed);
}

LocalReading localReadingAt(int64_t utcSeconds)
{
    const time_t t = static_cast<time_t>(utcSeconds);
    tm local{};
    localtime_r(&t, &local);
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
             local.tm_sec},
            static_cast<int32_t>(local.tm_gmtoff)};
}

} // namespace mf
