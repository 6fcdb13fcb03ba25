// How far DELAY overshoots the pause it is asked for, and what the stamp
// conversions cost beside the C library's own (mktime, localtime_r) on the
// same inputs, under New York's zone and under the machine's own. The
// conversions are meant to stay within 3x of the C library.
#include "MacroFunction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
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

// Each conversion pair runs under one zone; an empty name leaves TZ unset,
// so that /etc/localtime decides.
void useZone(const std::string &tz)
{
    if (tz.empty())
        unsetenv("TZ");
    else
        setenv("TZ", tz.c_str(), 1);
    tzset();
}

// The same inputs for the library and for the C library: stamps spread
// over the whole range, and their local fields.
struct Inputs {
    std::vector<uint32_t> stamps;
    std::vector<tm> fields;
};

Inputs inputsFor(const std::string &tz)
{
    useZone(tz);
    Inputs in;
    std::mt19937 random(15);
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    for (int i = 0; i < 4096; ++i) {
        in.stamps.push_back(anyStamp(random));
        const time_t t = in.stamps.back();
        tm local{};
        localtime_r(&t, &local);
        in.fields.push_back(local);
    }
    return in;
}

void getTimeLibrary(benchmark::State &state, const std::string &tz)
{
    const Inputs in = inputsFor(tz);
    int32_t f[6];
    size_t i = 0;
    for (auto _ : state) {
        GetTime(in.stamps[i], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        benchmark::DoNotOptimize(f);
        i = (i + 1) % in.stamps.size();
    }
}

void getTimePlain(benchmark::State &state, const std::string &tz)
{
    const Inputs in = inputsFor(tz);
    tm local{};
    size_t i = 0;
    for (auto _ : state) {
        const time_t t = in.stamps[i];
        benchmark::DoNotOptimize(localtime_r(&t, &local));
        i = (i + 1) % in.stamps.size();
    }
}

void makeTimeLibrary(benchmark::State &state, const std::string &tz)
{
    const Inputs in = inputsFor(tz);
    size_t i = 0;
    for (auto _ : state) {
        const tm &f = in.fields[i];
        benchmark::DoNotOptimize(MakeTime(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                                          f.tm_min, f.tm_sec));
        i = (i + 1) % in.fields.size();
    }
}

void makeTimePlain(benchmark::State &state, const std::string &tz)
{
    const Inputs in = inputsFor(tz);
    size_t i = 0;
    for (auto _ : state) {
        tm f = in.fields[i];
        f.tm_isdst = -1;
        benchmark::DoNotOptimize(mktime(&f));
        i = (i + 1) % in.fields.size();
    }
}

// Prints each conversion beside the C library's once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                ns_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const auto &[name, ns] : ns_) {
            const std::string suffix = "/library";
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(),
                                                             suffix.size(), suffix) != 0)
                continue;
            const std::string family = name.substr(0, name.size() - suffix.size());
            const auto plain = ns_.find(family + "/plain");
            if (plain == ns_.end())
                continue;
            std::printf("%-40s %8.1f ns, C library %8.1f ns, ratio %5.2fx (goal: at most 3x)\n",
                        family.c_str(), ns, plain->second, ns / plain->second);
        }
    }

private:
    std::map<std::string, double> ns_;
};

void registerConversions(const std::string &label, const std::string &tz)
{
    // Library and C library alternate, so that both see the same machine.
    benchmark::RegisterBenchmark(("GetTime/" + label + "/library").c_str(), getTimeLibrary, tz);
    benchmark::RegisterBenchmark(("GetTime/" + label + "/plain").c_str(), getTimePlain, tz);
    benchmark::RegisterBenchmark(("MakeTime/" + label + "/library").c_str(), makeTimeLibrary, tz);
    benchmark::RegisterBenchmark(("MakeTime/" + label + "/plain").c_str(), makeTimePlain, tz);
}

} // namespace

int main(int argc, char **argv)
{
    registerConversions("TZ=America/New_York", "America/New_York");
    registerConversions("machine zone", "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
