#include "time/sleep.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace mf {

namespace {

// An absolute deadline on the monotonic clock: a sleep cut short by a
// signal resumes with exactly the time left, and changes of the wall clock
// neither stretch nor shorten it.
timespec deadlineAfter(uint32_t milliseconds)
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(milliseconds / 1000u);
    t.tv_nsec += static_cast<long>(milliseconds % 1000u) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

} // namespace

void yieldProcessor() { sched_yield(); }

void sleepMilliseconds(uint32_t milliseconds)
{
    const timespec deadline = deadlineAfter(milliseconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace mf
