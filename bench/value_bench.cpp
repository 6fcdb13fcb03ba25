// The value exports per call, and CRC per byte beside a 256-entry table:
// the export works bit by bit and is meant to stay within 4x of the table.
// The text writers run beside the C library's own formatting of the same
// value (msvcrt's on Windows) and are meant to stay within 2x of it.
#include "MacroFunction.h"
#include "table_crc.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kCrcLength = 65535;

// The bytes are made once, on the first call, from a fixed seed, so both CRC benchmarks read the
// same buffer and every run of the program repeats it.
const std::vector<uint8_t> &crcInput()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kCrcLength);
        std::mt19937 random(7);
        for (auto &x : b)
            x = static_cast<uint8_t>(random());
        return b;
    }();
    return bytes;
}

// Call this after the timing loop, when the iteration count is final. A rate would be bytes per
// second; kInvert turns it over. For example, 1000 iterations cover 65,535,000 bytes, and if they
// take 0.065535 s the counter holds 1e-9, or 1 ns per byte.
void perByte(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCrcLength);
    // Seconds per byte; the console shows it with its SI prefix.
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCrcLength,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void crcBitByBit(benchmark::State &state)
{
    const uint8_t *p = crcInput().data();
    for (auto _ : state) {
        // Passing p through here makes the compiler assume it may have changed, so the CRC of an
        // unchanging buffer cannot be computed once and moved out of the loop.
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(CRC(p, kCrcLength));
    }
    perByte(state);
}

void crcTable(benchmark::State &state)
{
    // Building the table happens before the loop and only once, so its cost stays out of the time
    // per byte.
    static const mftest::TableCrc table;
    const uint8_t *p = crcInput().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(table(p, kCrcLength));
    }
    perByte(state);
}

// The text is taken by value so that p points into a copy that lives for the whole run. The count
// leaves out the terminating zero.
void ascii2Float(benchmark::State &state, std::string text)
{
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(ASCII2FLOAT(p, n));
    }
}

void float2Ascii(benchmark::State &state, float value)
{
    uint8_t out[48];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(FLOAT2ASCII(out, value));
        // Makes the compiler treat the text in out as read, so the writes cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
}

void dec2Ascii(benchmark::State &state, int32_t value, int32_t width)
{
    uint8_t out[33];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        DEC2ASCII(out, value, width);
        benchmark::ClobberMemory();
    }
}

// The C runtime's own formatting: msvcrt's on Windows, where MinGW's C++
// headers would otherwise put their own printf in its place.
template <typename... Args>
int plainFormat(char *out, size_t room, const char *format, Args... args)
{
#ifdef _WIN32
    // _snprintf leaves the text without a terminating zero when it fills the room, so each buffer
    // must hold the longest registered value and its zero.
    return _snprintf(out, room, format, args...);
#else
    return std::snprintf(out, room, format, args...);
#endif
}

void float2AsciiPlain(benchmark::State &state, float value)
{
    // -FLT_MAX sets the size: a sign, 39 digits, a point and 6 decimals make 47 characters, and
    // the zero makes 48.
    char out[48];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(plainFormat(out, sizeof out, "%f", static_cast<double>(value)));
        benchmark::ClobberMemory();
    }
}

void dec2AsciiPlain(benchmark::State &state, int32_t value, int32_t width)
{
    char out[33];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        // The mask keeps the low word, which is what DEC2ASCII writes. A negative width aligns
        // left: 65535 with -32 gives five digits and 27 spaces, filling 32 of the 33 bytes.
        plainFormat(out, sizeof out, "%*d", width, static_cast<int>(value & 0xFFFF));
        benchmark::ClobberMemory();
    }
}

void hex2Ascii(benchmark::State &state, int32_t value)
{
    uint8_t out[5];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(HEX2ASCII(out, value));
        benchmark::ClobberMemory();
    }
}

void hex2AsciiPlain(benchmark::State &state, int32_t value)
{
    // Four hex digits, the most a masked word can need, and the terminating zero.
    char out[5];
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        plainFormat(out, sizeof out, "%x", static_cast<unsigned>(value & 0xFFFF));
        benchmark::ClobberMemory();
    }
}

// Prints the two CRC figures side by side once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Stores the figures under the registered name for Finalize, then hands the runs on so that
    // the usual console table still appears.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median comes after the single runs and wins.
        for (const Run &run : runs) {
            // Other aggregates, such as the mean and the standard deviation, must not overwrite
            // the stored time.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                ns_[run.run_name.function_name] = run.GetAdjustedRealTime();
            const auto it = run.counters.find("per_byte");
            if (it == run.counters.end() ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            // The counter is in seconds per byte, so 1e-9 is stored as 1.
            nsPerByte_[run.run_name.function_name] = it->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Pairs names by their ending: "DEC2ASCII/42,5/library" gives the family "DEC2ASCII/42,5",
    // whose partner is "DEC2ASCII/42,5/plain". A name without the ending or without a partner, as
    // when a filter left one out, prints no ratio.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[name, ns] : ns_) {
            const std::string suffix = "/library";
            // The length test comes first because the subtraction after it is unsigned and would
            // wrap for a shorter name.
            if (name.size() <= suffix.size()
                || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string family = name.substr(0, name.size() - suffix.size());
            const auto plain = ns_.find(family + "/plain");
            if (plain != ns_.end())
                std::printf("\n%-32s %8.1f ns, C library %8.1f ns, ratio %5.2fx (goal: at most 2x)",
                            family.c_str(), ns, plain->second, ns / plain->second);
        }
        std::printf("\n");
        const auto bits = nsPerByte_.find("CRC/bit-by-bit");
        const auto table = nsPerByte_.find("CRC/table");
        // A filter can leave out either CRC benchmark, and then there is no ratio to print.
        if (bits == nsPerByte_.end() || table == nsPerByte_.end())
            return;
        std::printf("\nCRC over %d bytes: bit by bit %.2f ns/byte, table %.2f ns/byte, "
                    "ratio %.2fx (goal: at most 4x)\n",
                    kCrcLength, bits->second, table->second, bits->second / table->second);
    }

private:
    std::map<std::string, double> nsPerByte_;
    // Time per call for every benchmark, the CRC and ASCII2FLOAT ones included; the suffix test in
    // Finalize passes over those.
    std::map<std::string, double> ns_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("CRC/bit-by-bit", crcBitByBit);
    benchmark::RegisterBenchmark("CRC/table", crcTable);
    // These names carry no "/library" ending, so their times show only in the console table.
    for (const char *text : {"-12.5", "3.14159", "1234567.891", "+.5"})
        benchmark::RegisterBenchmark((std::string("ASCII2FLOAT/\"") + text + "\"").c_str(),
                                     ascii2Float, std::string(text));
    // Library and C library alternate, so that both see the same machine.
    for (const auto &[label, value] : {std::pair{"1.5", 1.5f}, std::pair{"1234.5678", 1234.5678f},
                                       std::pair{"-FLT_MAX", -FLT_MAX}}) {
        const std::string name = std::string("FLOAT2ASCII/") + label;
        // The endings "/library" and "/plain" after a shared name are what the reporter matches
        // on; changing one here without the other there loses the ratio line.
        benchmark::RegisterBenchmark((name + "/library").c_str(), float2Ascii, value);
        benchmark::RegisterBenchmark((name + "/plain").c_str(), float2AsciiPlain, value);
    }
    for (const auto &[label, value, width] :
         {std::tuple{"42,5", 42, 5}, std::tuple{"65535,-32", 65535, -32}}) {
        const std::string name = std::string("DEC2ASCII/") + label;
        benchmark::RegisterBenchmark((name + "/library").c_str(), dec2Ascii, value, width);
        benchmark::RegisterBenchmark((name + "/plain").c_str(), dec2AsciiPlain, value, width);
    }
    benchmark::RegisterBenchmark("HEX2ASCII/0xBEEF/library", hex2Ascii, 0xBEEF);
    benchmark::RegisterBenchmark("HEX2ASCII/0xBEEF/plain", hex2AsciiPlain, 0xBEEF);
    // Initialize removes the benchmark flags it knows from argv, so whatever is left is a mistake
    // and ends the program with 1 before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
