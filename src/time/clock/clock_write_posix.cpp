#include "time/clock/clock_write.h"

#include <ctime>

namespace mf {

bool writeRealtimeClock(int64_t utcSeconds)
{
    timespec when{};
    when.tv_sec = static_cast<time_t>(utcSeconds);
    when.tv_nsec = 0;
    return clock_settime(CLOCK_REALTIME, &when) == 0;
}

} // namespace mf
