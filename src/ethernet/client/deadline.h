// Private to the library: the client's waits end at a point on the steady
// clock, never after a fixed count of ticks.
#ifndef MF_ETHERNET_CLIENT_DEADLINE_H
#define MF_ETHERNET_CLIENT_DEADLINE_H

#include <chrono>

namespace mf {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// Whole milliseconds left until deadline, rounded up so that a wait never
// ends short of it; 0 once it has passed.
inline int millisecondsLeft(Deadline deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= left.zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace mf

#endif
