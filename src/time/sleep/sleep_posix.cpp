#include "time/sleep/sleep.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>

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

// The kernel may wake a sleeper up to its timer slack late (50 us by
// default), half of a typical overshoot; for the one sleep the calling
// thread asks for 1 ns and then gets its own slack back.
class FineTimerSlack {
public:
    FineTimerSlack() : previous_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0))
    {
        if (previous_ > 1)
            prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    }
    ~FineTimerSlack()
    {
        if (previous_ > 1)
            prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
    }
    FineTimerSlack(const FineTimerSlack &) = delete;
    FineTimerSlack &operator=(const FineTimerSlack &) = delete;

private:
    int previous_;
};

} // namespace

void yieldProcessor() { sched_yield(); }

void sleepMilliseconds(uint32_t milliseconds)
{
    const timespec deadline = deadlineAfter(milliseconds);
    const FineTimerSlack slack;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace mf
