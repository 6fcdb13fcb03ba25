// The value exports per call, and CRC per byte beside a 256-entry table:
// the export works bit by bit and is meant to stay within 4x of the table.
#include "MacroFunction.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCrcLength = 65535;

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

class TableCrc {
public:
    TableCrc()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r & 1u) ? (r >> 1) ^ 0xA001u : r >> 1;
            table_[i] = static_cast<uint16_t>(r);
        }
    }
    int32_t operator()(const uint8_t *p, int32_t n) const
    {
        uint32_t r = 0xFFFFu;
        for (int32_t i = 0; i < n; ++i)
            r = (r >> 8) ^ table_[(r ^ p[i]) & 0xFFu];
        return static_cast<int16_t>(r);
    }

private:
    std::array<uint16_t, 256> table_{};
};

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
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(CRC(p, kCrcLength));
    }
    perByte(state);
}

void crcTable(benchmark::State &state)
{
    static const TableCrc table;
    const uint8_t *p = crcInput().data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(table(p, kCrcLength));
    }
    perByte(state);
}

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

// Prints the two CRC figures side by side once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median comes after the single runs and wins.
        for (const Run &run : runs) {
            const auto it = run.counters.find("per_byte");
            if (it == run.counters.end() ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            nsPerByte_[run.run_name.function_name] = it->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto bits = nsPerByte_.find("CRC/bit-by-bit");
        const auto table = nsPerByte_.find("CRC/table");
        if (bits == nsPerByte_.end() || table == nsPerByte_.end())
            return;
        std::printf("\nCRC over %d bytes: bit by bit %.2f ns/byte, table %.2f ns/byte, "
                    "ratio %.2fx (goal: at most 4x)\n",
                    kCrcLength, bits->second, table->second, bits->second / table->second);
    }

private:
    std::map<std::string, double> nsPerByte_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("CRC/bit-by-bit", crcBitByBit);
    benchmark::RegisterBenchmark("CRC/table", crcTable);
    for (const char *text : {"-12.5", "3.14159", "1234567.891", "+.5"})
        benchmark::RegisterBenchmark((std::string("ASCII2FLOAT/\"") + text + "\"").c_str(),
                                     ascii2Float, std::string(text));
    benchmark::RegisterBenchmark("FLOAT2ASCII/1.5", float2Ascii, 1.5f);
    benchmark::RegisterBenchmark("FLOAT2ASCII/1234.5678", float2Ascii, 1234.5678f);
    benchmark::RegisterBenchmark("FLOAT2ASCII/-FLT_MAX", float2Ascii, -FLT_MAX);
    benchmark::RegisterBenchmark("DEC2ASCII/42,5", dec2Ascii, 42, 5);
    benchmark::RegisterBenchmark("DEC2ASCII/65535,-32", dec2Ascii, 65535, -32);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
