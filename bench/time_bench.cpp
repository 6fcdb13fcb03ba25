// How far DELAY overshoots the pause it is asked for, and what the stamp
// conversions cost.
#include "MacroFunction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(q * static_cast<double>(values.size() - 1));
    return values[at];
}

// Counters: overshoot beyond the requested pause, in microseconds.
void BM_DelayOvershoot(benchmark::State &state)
{
    const auto ms = static_cast<uint32_t>(state.range(0));
    std::vector<double> overshoot;
    for (auto _ : state) {
        const auto start = Clock::now();
        DELAY(ms);
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        state.SetIterationTime(took.count() / 1e6);
        overshoot.push_back(took.count() - 1000.0 * ms);
    }
    state.counters["median_us"] = quantile(overshoot, 0.5);
    state.counters["p99_us"] = quantile(overshoot, 0.99);
    state.counters["max_us"] = quantile(overshoot, 1.0);
}
BENCHMARK(BM_DelayOvershoot)->Arg(1)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelayOvershoot)->Arg(10)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetTime(benchmark::State &state)
{
    int32_t f[6];
    uint32_t stamp = 1491568496u;
    for (auto _ : state) {
        GetTime(stamp, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        benchmark::DoNotOptimize(f);
        stamp += 7919u;
    }
}
BENCHMARK(BM_GetTime);

void BM_MakeTime(benchmark::State &state)
{
    int32_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeTime(2017, 4, 1 + day, 12, 34, 56));
        day = (day + 1) % 28;
    }
}
BENCHMARK(BM_MakeTime);

} // namespace

BENCHMARK_MAIN();
