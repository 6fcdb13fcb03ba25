// getFromCom and sendToCom on a real pty against the plain read() and
// write() they stand for, in one run: the counter "ratio" is the export's
// time over the plain call's (goal: at most 1.2).
#include "../host/posix_serial_port.h"
#include "MacroFunction.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A pty holds about 13 KiB each way before its writer gets EAGAIN, so
// larger transfers go in rounds of this much.
constexpr size_t kRound = 8192;

struct PtyPort {
    PtyPort()
    {
        char name[128] = {};
        int slave = -1;
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        if (!port.openPort(QString::fromLocal8Bit(name) + QStringLiteral(",115200,8N1")))
            throw std::runtime_error(port.errorString().toStdString());
        ::close(slave);
    }
    ~PtyPort() { ::close(master); }

    // The device side: queues bytes that fit, or takes what the port sent.
    void deviceSends(size_t count)
    {
        for (size_t done = 0; done < count;) {
            const ssize_t put = ::write(master, bytes.data(), count - done);
            if (put > 0)
                done += size_t(put);
            else
                waitFor(master, POLLOUT);
        }
    }
    void deviceTakes(size_t count)
    {
        char sink[4096];
        for (size_t done = 0; done < count;) {
            const ssize_t got = ::read(master, sink, std::min(sizeof sink, count - done));
            if (got > 0)
                done += size_t(got);
            else
                waitFor(master, POLLIN);
        }
    }
    static void waitFor(int fd, short events)
    {
        pollfd p{fd, events, 0};
        if (::poll(&p, 1, 5000) <= 0)
            throw std::runtime_error("pty stalled");
    }

    int master = -1;
    mfhost::PosixSerialPort port;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(65536, 0x5A);
    std::vector<uint8_t> room = std::vector<uint8_t>(65536);
};

// Moves total bytes from the device to the port in rounds; only the calls
// of fetch are timed, each after the port has become readable.
template <typename Fetch>
double fetchSeconds(PtyPort &pty, size_t total, Fetch fetch)
{
    Clock::duration timed{};
    for (size_t moved = 0; moved < total;) {
        const size_t round = std::min(kRound, total - moved);
        pty.deviceSends(round);
        for (size_t got = 0; got < round;) {
            PtyPort::waitFor(pty.port.descriptor(), POLLIN);
            const auto start = Clock::now();
            const long n = fetch();
            timed += Clock::now() - start;
            got += n > 0 ? size_t(n) : 0;
        }
        moved += round;
    }
    return std::chrono::duration<double>(timed).count();
}

// Sends count bytes from the port; only the send is timed.
template <typename Send>
double sendSeconds(PtyPort &pty, size_t count, Send send)
{
    const auto start = Clock::now();
    send(count);
    const auto timed = Clock::now() - start;
    pty.deviceTakes(count);
    return std::chrono::duration<double>(timed).count();
}

void report(benchmark::State &state, double exported, double plain, size_t bytes)
{
    state.counters["plain_us"] = benchmark::Counter(plain * 1e6 / double(state.iterations()));
    state.counters["ratio"] = plain > 0 ? exported / plain : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_GetFromCom_vs_read(benchmark::State &state)
{
    PtyPort pty;
    const auto total = size_t(state.range(0));
    const int fd = pty.port.descriptor();
    double exported = 0, plain = 0;
    for (auto _ : state) {
        const double e = fetchSeconds(pty, total, [&] {
            return long(getFromCom(&pty.port, nullptr, 0, pty.room.data()));
        });
        plain += fetchSeconds(pty, total, [&] { return long(::read(fd, pty.room.data(), 65535)); });
        exported += e;
        state.SetIterationTime(e);
    }
    report(state, exported, plain, total);
}
BENCHMARK(BM_GetFromCom_vs_read)->Arg(8)->Arg(256)->Arg(65536)->UseManualTime();

void BM_SendToCom_vs_write(benchmark::State &state)
{
    PtyPort pty;
    const auto count = size_t(state.range(0));
    const int fd = pty.port.descriptor();
    double exported = 0, plain = 0;
    for (auto _ : state) {
        const double e = sendSeconds(pty, count, [&](size_t n) {
            sendToCom(&pty.port, nullptr, 0, pty.bytes.data(), int32_t(n));
        });
        plain += sendSeconds(pty, count, [&](size_t n) {
            benchmark::DoNotOptimize(::write(fd, pty.bytes.data(), n));
        });
        exported += e;
        state.SetIterationTime(e);
    }
    report(state, exported, plain, count);
}
BENCHMARK(BM_SendToCom_vs_write)->Arg(8)->Arg(256)->Arg(kRound)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
