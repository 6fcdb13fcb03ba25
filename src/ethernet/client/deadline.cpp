/*
 * Turns a steady-clock deadline into the timeout that the system's waits take.
 */
#include "ethernet/client/deadline.h"

namespace mf {

int millisecondsLeft(Deadline deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= left.zero())
        return 0;
    // With 0.2 ms left this gives 1, not a 0 that would make the caller spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace mf
