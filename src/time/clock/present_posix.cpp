#include "time/clock/present.h"

#include <ctime>

namespace mf {

// tv_nsec is never negative: tv_sec is already the second cut toward the
// past.
int64_t presentUtcSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

} // namespace mf
