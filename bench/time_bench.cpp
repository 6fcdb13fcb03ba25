// How far DELAY overshoots the pause it is asked for, and what the stamp
// conversions cost beside the C library's own (mktime, localtime) on the
// same inputs, over 1971-2037 and within one year, under New York's zone and
// under the machine's own (on Windows: the zone of the system, which Wine
// takes from the TZ it starts with). On Linux GetTime in New York is meant
// to stay within 1.2x of localtime_r over 1971-2037 and 1.0x within one
// year, the other conversions within 3x of the C library (all within 1.5x
// of msvcrt under Wine), and n threads (n = min(8, cores)) to make at
// least 0.9 n times one thread's calls.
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
#include <thread>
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
// so that /etc/localtime decides (on Windows: the system's zone, the only
// one there).
void useZone(const std::string &tz)
{
#ifdef _WIN32
    (void)tz;
    _putenv("TZ="); // msvcrt reads TZ in its own format only
    _tzset();
#else
    if (tz.empty())
        unsetenv("TZ");
    else
        setenv("TZ", tz.c_str(), 1);
    tzset();
#endif
}

void toLocal(time_t t, tm *local)
{
#ifdef _WIN32
    *local = *localtime(&t); // msvcrt's buffer is per thread
#else
    localtime_r(&t, local);
#endif
}

// Stamps from 1971 to 2037 (what a 32-bit time_t holds), or within 2024.
struct Span {
    uint32_t first;
    uint32_t last;
};
constexpr Span kWholeRange{31536000u, 2145916799u};
constexpr Span kOneYear{1704067200u, 1735689599u};

// The same inputs for the library and for the C library: stamps spread
// over the whole range, and their local fields.
struct Inputs {
    std::vector<uint32_t> stamps;
    std::vector<tm> fields;
};

Inputs inputsFor(const std::string &tz, Span span)
{
    useZone(tz);
    Inputs in;
    std::mt19937 random(15);
    std::uniform_int_distribution<uint32_t> anyStamp(span.first, span.last);
    for (int i = 0; i < 4096; ++i) {
        in.stamps.push_back(anyStamp(random));
        tm local{};
        toLocal(static_cast<time_t>(in.stamps.back()), &local);
        in.fields.push_back(local);
    }
    return in;
}

void getTimeLibrary(benchmark::State &state, const std::string &tz, Span span)
{
    const Inputs in = inputsFor(tz, span);
    int32_t f[6];
    size_t i = 0;
    for (auto _ : state) {
        GetTime(in.stamps[i], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        benchmark::DoNotOptimize(f);
        i = (i + 1) % in.stamps.size();
    }
}

void getTimePlain(benchmark::State &state, const std::string &tz, Span span)
{
    const Inputs in = inputsFor(tz, span);
    tm local{};
    size_t i = 0;
    for (auto _ : state) {
        toLocal(static_cast<time_t>(in.stamps[i]), &local);
        benchmark::DoNotOptimize(local);
        i = (i + 1) % in.stamps.size();
    }
}

void makeTimeLibrary(benchmark::State &state, const std::string &tz, Span span)
{
    const Inputs in = inputsFor(tz, span);
    size_t i = 0;
    for (auto _ : state) {
        const tm &f = in.fields[i];
        benchmark::DoNotOptimize(MakeTime(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                                          f.tm_min, f.tm_sec));
        i = (i + 1) % in.fields.size();
    }
}

void makeTimePlain(benchmark::State &state, const std::string &tz, Span span)
{
    const Inputs in = inputsFor(tz, span);
    size_t i = 0;
    for (auto _ : state) {
        tm f = in.fields[i];
        f.tm_isdst = -1;
        benchmark::DoNotOptimize(mktime(&f));
        i = (i + 1) % in.fields.size();
    }
}

// The same calls from n threads at once, each thread on its own inputs.
void getTimeThreaded(benchmark::State &state, const Inputs *in)
{
    int32_t f[6];
    size_t i = static_cast<size_t>(state.thread_index()) * 512;
    for (auto _ : state) {
        i = (i + 1) % in->stamps.size();
        GetTime(in->stamps[i], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        benchmark::DoNotOptimize(f);
    }
}

void makeTimeThreaded(benchmark::State &state, const Inputs *in)
{
    size_t i = static_cast<size_t>(state.thread_index()) * 512;
    for (auto _ : state) {
        i = (i + 1) % in->fields.size();
        const tm &f = in->fields[i];
        benchmark::DoNotOptimize(MakeTime(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour,
                                          f.tm_min, f.tm_sec));
    }
}

// Work that shares nothing, timed the same way: how many threads' worth of
// processor the machine gives at the moment, on a machine shared with others.
void spinThreaded(benchmark::State &state)
{
    uint32_t x = 2463534242u + static_cast<uint32_t>(state.thread_index());
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
        benchmark::DoNotOptimize(x);
    }
}

double ratioGoal(const std::string &family)
{
#ifdef _WIN32
    (void)family;
    return 1.5;
#else
    if (family.rfind("GetTime/TZ=America/New_York/", 0) == 0)
        return family.find("/1971-2037") != std::string::npos ? 1.2 : 1.0;
    return 3.0;
#endif
}

int threadsToScale() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// Prints each conversion beside the C library's once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                ns_[run.run_name.function_name + run.run_name.threads] = run.GetAdjustedRealTime();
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
            std::printf("%-40s %8.1f ns, C library %8.1f ns, ratio %5.2fx (goal: at most %.1fx)\n",
                        family.c_str(), ns, plain->second, ns / plain->second, ratioGoal(family));
        }
        printScaling();
    }

private:
    // A threaded run's time is per call of all threads together.
    void printScaling() const
    {
        const int n = threadsToScale();
        for (const char *family : {"GetTime/threads", "MakeTime/threads", "Spin/threads"}) {
            const auto one = ns_.find(std::string(family) + "threads:1");
            const auto many = ns_.find(std::string(family) + "threads:" + std::to_string(n));
            if (one == ns_.end() || many == ns_.end() || n == 1)
                continue;
            const double speedup = one->second / many->second;
            std::printf("%-40s %d threads make %5.2fx one thread's calls/s, %4.2f of %dx%s\n",
                        family, n, speedup, speedup / n, n,
                        std::string(family) == "Spin/threads"
                            ? " (what the machine gives now)"
                            : " (goal: at least 0.9)");
        }
    }

    std::map<std::string, double> ns_;
};

void registerConversions(const std::string &zoneLabel, const std::string &tz)
{
    for (const auto &[spanLabel, span] : {std::pair{"1971-2037", kWholeRange},
                                          std::pair{"2024", kOneYear}}) {
        const std::string label = zoneLabel + "/" + spanLabel;
        // Library and C library alternate, so that both see the same machine.
        benchmark::RegisterBenchmark(("GetTime/" + label + "/library").c_str(), getTimeLibrary,
                                     tz, span);
        benchmark::RegisterBenchmark(("GetTime/" + label + "/plain").c_str(), getTimePlain, tz,
                                     span);
        benchmark::RegisterBenchmark(("MakeTime/" + label + "/library").c_str(),
                                     makeTimeLibrary, tz, span);
        benchmark::RegisterBenchmark(("MakeTime/" + label + "/plain").c_str(), makeTimePlain,
                                     tz, span);
    }
}

// Threads under the zone of the first conversions: New York's, or on
// Windows the system's.
void registerThreaded(const std::string &tz)
{
    static const Inputs in = inputsFor(tz, kWholeRange);
    const int n = threadsToScale();
    benchmark::RegisterBenchmark("GetTime/threads", getTimeThreaded, &in)
        ->Threads(1)->Threads(n)->UseRealTime();
    benchmark::RegisterBenchmark("MakeTime/threads", makeTimeThreaded, &in)
        ->Threads(1)->Threads(n)->UseRealTime();
    benchmark::RegisterBenchmark("Spin/threads", spinThreaded)->Threads(1)->Threads(n)->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
#ifndef _WIN32
    registerConversions("TZ=America/New_York", "America/New_York");
    registerThreaded("America/New_York");
#else
    registerThreaded("");
#endif
    registerConversions("machine zone", "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
