// The call recorder's cost, side by side with the real library in one run:
// a value call (SWAPB), a call that records 256 bytes (CRC), the same from 1
// and 8 threads with the growth of the recorder's cost per call between
// them, and whether the writer keeps up with 200,000 calls/s.
// Each case loads a copy of the recorder and the real library from a
// temporary folder of its own. Between batches that fill at most the queue,
// the timing pauses while the writer empties it, so that every timed call
// takes the path of a recorded call, not that of a full queue.
#include "MacroFunction.h"
#include "recorder_bench_platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kQueue = 8192;

struct Loaded {
    std::string dir;
    void *library = nullptr;
};

Loaded loadRecorder(const std::string &settings)
{
    Loaded l;
    l.library = recorder_bench::load(recorder_bench::placeRecorder(settings, &l.dir));
    return l;
}

void *library(bool recorded)
{
    static void *plain = recorder_bench::load(MF_LIBRARY_PATH);
    static Loaded recorder = loadRecorder("file = record.txt\nbytes = 256\nsize = 16M\nkeep = 0\n");
    return recorded ? recorder.library : plain;
}

template <typename Fn> Fn find(bool recorded, const char *name)
{
    return reinterpret_cast<Fn>(recorder_bench::symbol(library(recorded), name));
}

// Pauses every batch calls while the writer takes what the queue holds.
void drainEvery(benchmark::State &state, int64_t &count, int64_t batch)
{
    if (++count % batch)
        return;
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
}

void Swapb(benchmark::State &state, bool recorded)
{
    const auto swapb = find<MF_SWAPB_FN>(recorded, "SWAPB");
    int32_t v = 0x1234;
    int64_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(swapb(v++));
        drainEvery(state, count, kQueue / 2 / state.threads());
    }
}

void Crc256(benchmark::State &state, bool recorded)
{
    const auto crc = find<MF_CRC_FN>(recorded, "CRC");
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    int64_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc(bytes, 256));
        drainEvery(state, count, kQueue / 2);
    }
    state.SetBytesProcessed(state.iterations() * 256);
}

// A fixed count of calls: the pauses, not the calls, take the time.
constexpr int64_t kCalls = 200000;
BENCHMARK_CAPTURE(Swapb, plain, false)->Iterations(kCalls)->Repetitions(3);
BENCHMARK_CAPTURE(Swapb, recorder, true)->Iterations(kCalls)->Repetitions(3);
BENCHMARK_CAPTURE(Crc256, plain, false)->Iterations(kCalls)->Repetitions(3);
BENCHMARK_CAPTURE(Crc256, recorder, true)->Iterations(kCalls)->Repetitions(3);
BENCHMARK_CAPTURE(Swapb, plain_threads, false)->Iterations(kCalls / 4)->Threads(1)->Threads(8)->Repetitions(3);
BENCHMARK_CAPTURE(Swapb, recorder_threads, true)->Iterations(kCalls / 4)->Threads(1)->Threads(8)->Repetitions(3);

// The recorder's cost per call with threads calling at once: each thread
// times a batch of plain calls and one through the recorder in turn, under
// the same load, and the batches stop while the writer takes what the queue
// holds. The median of every batch's cost per call, in ns.
double recorderCostPerCall(int threads)
{
    constexpr int kBatch = 256, kBatches = 100;
    const auto plain = find<MF_SWAPB_FN>(false, "SWAPB");
    const auto recorded = find<MF_SWAPB_FN>(true, "SWAPB");
    std::vector<std::vector<double>> costs(static_cast<size_t>(threads));
    std::barrier pause(threads, []() noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            int32_t v = t << 20;
            for (int b = 0; b < kBatches; ++b) {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < kBatch; ++i)
                    benchmark::DoNotOptimize(plain(v++));
                const auto middle = std::chrono::steady_clock::now();
                for (int i = 0; i < kBatch; ++i)
                    benchmark::DoNotOptimize(recorded(v++));
                const auto end = std::chrono::steady_clock::now();
                costs[static_cast<size_t>(t)].push_back(
                    std::chrono::duration<double, std::nano>((end - middle) - (middle - start)).count() / kBatch);
                pause.arrive_and_wait();
            }
        });
    for (std::thread &t : pool)
        t.join();
    std::vector<double> all;
    for (const auto &c : costs)
        all.insert(all.end(), c.begin(), c.end());
    std::nth_element(all.begin(), all.begin() + static_cast<long>(all.size() / 2), all.end());
    return all[all.size() / 2];
}

// 8 threads calling at once against one: ratio is how much the recorder's
// cost per call grows.
void RecorderCostGrowth8Threads(benchmark::State &state)
{
    for (auto _ : state) {
        const double one = recorderCostPerCall(1);
        const double eight = recorderCostPerCall(8);
        state.counters["cost1_ns"] = one;
        state.counters["cost8_ns"] = eight;
        state.counters["ratio"] = eight / one;
    }
}
BENCHMARK(RecorderCostGrowth8Threads)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

long countedIn(const std::string &record, const std::string &prefix, long *lines)
{
    long total = 0;
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            total += std::atol(line.c_str() + prefix.size());
        else if (!line.empty() && line[0] != '#')
            ++*lines;
    }
    return total;
}

// 200,000 short calls in one second, evenly paced; lost: what the record
// says it could not take.
void WriterAt200k(benchmark::State &state)
{
    for (auto _ : state) {
        Loaded l = loadRecorder("file = record.txt\n");
        const auto swapb = reinterpret_cast<MF_SWAPB_FN>(recorder_bench::symbol(l.library, "SWAPB"));
        const auto start = std::chrono::steady_clock::now();
        constexpr int kPaced = 200000;
        for (int i = 0; i < kPaced; ++i) {
            const auto due = start + std::chrono::nanoseconds(5000LL * i);
            while (std::chrono::steady_clock::now() < due) {
            }
            benchmark::DoNotOptimize(swapb(i));
        }
        // The writer has written what it holds once it is unloaded; where
        // it stays loaded (Windows), once it has had time to.
        recorder_bench::unload(l.library);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::ifstream in(l.dir + "/record.txt");
        std::ostringstream text;
        text << in.rdbuf();
        long lines = 0;
        const long lost = countedIn(text.str(), "# lost ", &lines);
        state.counters["calls"] = kPaced;
        state.counters["recorded"] = static_cast<double>(lines);
        state.counters["lost"] = static_cast<double>(lost);
        recorder_bench::removeFolder(l.dir);
    }
}
BENCHMARK(WriterAt200k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
