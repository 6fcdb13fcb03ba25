#include "time/clock/present.h"

#include <windows.h>

namespace mf {

namespace {

// FILETIME counts 100 ns intervals since 1601-01-01 00:00:00 UTC.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksBefore1970 = 116444736000000000;

int64_t floorDiv(int64_t value, int64_t divisor)
{
    const int64_t q = value / divisor;
    return value % divisor < 0 ? q - 1 : q;
}

} // namespace

// GetSystemTimePreciseAsFileTime would need Windows 8; whole seconds need
// no more than the tick of GetSystemTimeAsFileTime.
int64_t presentUtcSecond()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return floorDiv(ticks - kTicksBefore1970, kTicksPerSecond);
}

} // namespace mf
