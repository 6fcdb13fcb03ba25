/*
 * Runs DELAY under a stream of timer signals and checks that it still waits its full time. The
 * guard object installs the handler and timer, and its scope bounds the measurement; the handler
 * only counts, which proves afterwards that signals really arrived.
 */
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/time.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<int> g_alarms{0};
extern "C" void countAlarm(int) { g_alarms.fetch_add(1, std::memory_order_relaxed); }

// A signal every millisecond, with handlers that do not restart calls.
class EveryMillisecond {
public:
    EveryMillisecond()
    {
        struct sigaction action {};
        action.sa_handler = countAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        // Both the first expiry and the interval are 1000 microseconds; a first expiry of zero
        // would leave the timer off.
        const itimerval every{{0, 1000}, {0, 1000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~EveryMillisecond()
    {
        const itimerval off{};
        // The timer stops before the old handler returns, since SIGALRM's default action would end
        // the process.
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    EveryMillisecond(const EveryMillisecond &) = delete;
    EveryMillisecond &operator=(const EveryMillisecond &) = delete;

private:
    struct sigaction previous_ {};
};

TEST(Delay, SignalsDoNotCutTheWaitShort)
{
    g_alarms = 0;
    milliseconds took{};
    {
        EveryMillisecond alarms;
        const auto start = Clock::now();
        DELAY(10);
        took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    }
    EXPECT_GT(g_alarms.load(), 0) << "no signal arrived during the wait";
    EXPECT_GE(took.count(), 10);
    EXPECT_LT(took.count(), 5000);
}

} // namespace
