// DELAY's pause against the monotonic clock: it must never be shorter than
// asked; how much longer it is shows this machine's timer.
#include "checks.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace mfcheck {

void checkDelay(const Context &context, Group &group)
{
    using Clock = std::chrono::steady_clock;
    struct Run {
        uint32_t ms;
        int calls;
    };
    for (const Run run : {Run{1, 50}, Run{10, 20}, Run{100, 5}}) {
        std::vector<double> overshoot; // ms
        for (int i = 0; i < run.calls && !context.deadline.passed(); ++i) {
            const Clock::time_point start = Clock::now();
            context.library.exports.DELAY(run.ms);
            const std::chrono::duration<double, std::milli> took = Clock::now() - start;
            overshoot.push_back(took.count() - run.ms);
        }
        if (overshoot.empty()) {
            group.fail(strf("DELAY(%u) not run: the run's time bound was reached", run.ms));
            continue;
        }
        std::sort(overshoot.begin(), overshoot.end());
        const double median = overshoot[overshoot.size() / 2];
        group.figure(strf("DELAY(%u) x%zu: overshoot median %.3f ms, worst %.3f ms", run.ms,
                          overshoot.size(), median, overshoot.back()));
        if (overshoot.front() < 0)
            group.differ({strf("DELAY(%u)", run.ms),
                          strf("library: paused %.3f ms; asked for: %u ms",
                               run.ms + overshoot.front(), run.ms),
                          "a pause is never shorter than asked"});
    }
}

} // namespace mfcheck
