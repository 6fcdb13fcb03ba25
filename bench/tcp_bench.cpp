// The client connection as a host uses it, beside plain sockets to echo
// peers on loopback, from a macro thread while the application's event loop
// runs (Macro/...) and then from the application thread itself (App/...).
//
//   RoundTrip64       64 bytes out and back through writeEthernet and
//                     readEthernet against the same with plain send and
//                     recv, alternating in one run; medians in microseconds
//                     and their ratio
//   RoundTripSplit64  the same 64 bytes written in two calls of 32 (a
//                     frame's header, then its body) to a peer that
//                     answers only whole requests, against two plain sends
//                     on a socket without Nagle's delay
//   CountsEthernet    100 calls against 100 of the system's own count
//                     (FIONREAD), alternating; medians per call and ratio
//   Push100MiB/N      100 MiB in writes of N bytes to a peer that reads
//                     and drops, through writeEthernet (retrying a refused
//                     write) against plain blocking sends, in pairs, each
//                     until the peer has it all; medians in milliseconds
//                     and the median of the pairs' ratios
//   InitEthernet      one connection to a listener on 127.0.0.1
//   InitEthernetHeap  100,000 connections, each replacing the last;
//                     bytes_per_call is the growth of the heap in use
//                     (glibc's own figures; not on Windows)
//
// A filter (--benchmark_filter) applies to the names without their prefix.
#include "MacroFunction.h"
#include "loopback.h"
#include "tcp_bench_platform.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

// A plain connection to a peer on 127.0.0.1, without Nagle's delay.
plain::Socket connectPlain(uint16_t port)
{
    const plain::Socket s = mftest::connectToLoopback(port);
    if (s != plain::kNone)
        plain::noDelay(s);
    return s;
}

// Serves one connection at a time, echoing until the client closes: what
// arrives at once, or each whole request of the given size.
class EchoPeer {
public:
    explicit EchoPeer(std::size_t request = 0)
        : request_(request), listener_(mftest::listenOnLoopback(64, port_)),
          thread_([this] { serve(); })
    {
    }
    // The library never closes its current connection: end it from here.
    ~EchoPeer()
    {
        stopping_ = true;
        plain::shutdownBoth(listener_);
        mftest::closeSocket(mftest::connectToLoopback(port_)); // wakes a waiting accept
        if (const plain::Socket s = client_.load(); s != plain::kNone)
            plain::shutdownBoth(s);
        thread_.join();
        mftest::closeSocket(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void serve()
    {
        while (!stopping_) {
            const plain::Socket s = mftest::acceptOn(listener_);
            if (s == plain::kNone)
                return;
            client_ = s;
            plain::noDelay(s);
            if (request_ > 0)
                answerRequests(s);
            else
                echo(s);
            client_ = plain::kNone;
            mftest::closeSocket(s);
        }
    }

    static void echo(plain::Socket s)
    {
        static char buffer[65536];
        for (long n; (n = plain::receiveSome(s, buffer, sizeof buffer)) > 0;)
            if (!plain::sendAll(s, buffer, static_cast<std::size_t>(n)))
                return;
    }

    // Nothing goes back before the whole request is in, so the peer's
    // acknowledgement of a first part waits for its delayed-ack timer.
    void answerRequests(plain::Socket s) const
    {
        std::vector<char> request(request_);
        for (;;) {
            for (std::size_t got = 0; got < request_;) {
                const long n = plain::receiveSome(s, request.data() + got, request_ - got);
                if (n <= 0)
                    return;
                got += static_cast<std::size_t>(n);
            }
            if (!plain::sendAll(s, request.data(), request_))
                return;
        }
    }

    const std::size_t request_;
    uint16_t port_ = 0;
    plain::Socket listener_;
    std::atomic<plain::Socket> client_{plain::kNone};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Reads and drops what arrives on one connection at a time, counting it.
class SinkPeer {
public:
    SinkPeer() : listener_(mftest::listenOnLoopback(64, port_)), thread_([this] { serve(); }) {}
    ~SinkPeer()
    {
        stopping_ = true;
        plain::shutdownBoth(listener_);
        mftest::closeSocket(mftest::connectToLoopback(port_)); // wakes a waiting accept
        if (const plain::Socket s = client_.load(); s != plain::kNone)
            plain::shutdownBoth(s);
        thread_.join();
        mftest::closeSocket(listener_);
    }
    uint16_t port() const { return port_; }
    // Waits until count bytes have come in all; false when the peer stopped.
    bool waitFor(uint64_t count) const
    {
        while (received_.load(std::memory_order_acquire) < count) {
            if (stopping_)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    uint64_t received() const { return received_.load(std::memory_order_acquire); }

private:
    void serve()
    {
        std::vector<char> buffer(1 << 20);
        while (!stopping_) {
            const plain::Socket s = mftest::acceptOn(listener_);
            if (s == plain::kNone)
                return;
            client_ = s;
            for (long n; (n = plain::receiveSome(s, buffer.data(), buffer.size())) > 0;)
                received_.fetch_add(static_cast<uint64_t>(n), std::memory_order_release);
            client_ = plain::kNone;
            mftest::closeSocket(s);
        }
    }

    uint16_t port_ = 0;
    plain::Socket listener_;
    std::atomic<plain::Socket> client_{plain::kNone};
    std::atomic<uint64_t> received_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Made and ended by main, around the run.
SinkPeer *theLibrarySink = nullptr;
SinkPeer *thePlainSink = nullptr;
EchoPeer *theLibraryPeer = nullptr;
EchoPeer *thePlainPeer = nullptr;
EchoPeer *theLibraryRequestPeer = nullptr;
EchoPeer *thePlainRequestPeer = nullptr;

constexpr std::size_t kRequest = 64;
const uint8_t kMessage[kRequest] = {1, 2, 3, 0, 5};

// The message in parts of these sizes, then its answer. Result: the
// readEthernet calls it took.
int libraryRoundTrip(std::initializer_list<int32_t> parts = {kRequest})
{
    static uint8_t buffer[65535];
    const uint8_t *at = kMessage;
    for (const int32_t part : parts) {
        writeEthernet(at, part);
        at += part;
    }
    int reads = 0;
    for (int32_t got = 0; got < 64; ++reads) {
        const int32_t n = readEthernet(buffer);
        if (n < 0)
            break;
        got += n;
    }
    return reads;
}

void plainRoundTrip(plain::Socket s, std::initializer_list<std::size_t> parts = {kRequest})
{
    uint8_t buffer[64];
    const uint8_t *at = kMessage;
    for (const std::size_t part : parts) {
        if (!plain::sendAll(s, at, part))
            return;
        at += part;
    }
    for (std::size_t got = 0; got < 64;) {
        const long n = plain::receiveSome(s, buffer + got, 64 - got);
        if (n <= 0)
            return;
        got += static_cast<std::size_t>(n);
    }
}

double median(std::vector<double> &v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <typename Fn>
double timeMicroseconds(Fn fn)
{
    const auto start = steady::now();
    fn();
    return std::chrono::duration<double, std::micro>(steady::now() - start).count();
}

bool connectLibrary(benchmark::State &state, const EchoPeer *peer = theLibraryPeer)
{
    if (InitEthernet("127.0.0.1", static_cast<int32_t>(peer->port())) == 1)
        return true;
    state.SkipWithError("no connection");
    return false;
}

void setRatio(benchmark::State &state, std::vector<double> &library, std::vector<double> &plainOnes)
{
    const double l = median(library), p = median(plainOnes);
    state.counters["library_us"] = l;
    state.counters["plain_us"] = p;
    state.counters["ratio"] = p > 0 ? l / p : 0;
}

void RoundTrip64(benchmark::State &state)
{
    if (!connectLibrary(state))
        return;
    const plain::Socket s = connectPlain(thePlainPeer->port());
    std::vector<double> library, plainOnes;
    double reads = 0;
    for (auto _ : state) {
        library.push_back(timeMicroseconds([&reads] { reads += libraryRoundTrip(); }));
        plainOnes.push_back(timeMicroseconds([s] { plainRoundTrip(s); }));
    }
    mftest::closeSocket(s);
    setRatio(state, library, plainOnes);
    state.counters["reads_per_trip"] = reads / static_cast<double>(library.size());
}

void RoundTripSplit64(benchmark::State &state)
{
    if (!connectLibrary(state, theLibraryRequestPeer))
        return;
    const plain::Socket s = connectPlain(thePlainRequestPeer->port());
    std::vector<double> library, plainOnes;
    for (auto _ : state) {
        library.push_back(timeMicroseconds([] { libraryRoundTrip({32, 32}); }));
        plainOnes.push_back(timeMicroseconds([s] { plainRoundTrip(s, {32, 32}); }));
    }
    mftest::closeSocket(s);
    setRatio(state, library, plainOnes);
}

void CountsEthernetCall(benchmark::State &state)
{
    if (!connectLibrary(state))
        return;
    const plain::Socket s = connectPlain(thePlainPeer->port());
    constexpr int kCalls = 100;
    std::vector<double> library, plainOnes;
    for (auto _ : state) {
        library.push_back(timeMicroseconds([] {
                              for (int i = 0; i < kCalls; ++i)
                                  benchmark::DoNotOptimize(CountsEthernet());
                          }) /
                          kCalls);
        plainOnes.push_back(timeMicroseconds([s] {
                                for (int i = 0; i < kCalls; ++i)
                                    benchmark::DoNotOptimize(plain::waiting(s));
                            }) /
                            kCalls);
    }
    mftest::closeSocket(s);
    setRatio(state, library, plainOnes);
}

constexpr int64_t kPush = 100 << 20;

void Push100MiB(benchmark::State &state)
{
    if (InitEthernet("127.0.0.1", static_cast<int32_t>(theLibrarySink->port())) != 1) {
        state.SkipWithError("no connection");
        return;
    }
    const plain::Socket s = connectPlain(thePlainSink->port());
    const auto kPushWrite = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> data(static_cast<std::size_t>(kPushWrite), 'p');
    const uint8_t *bytes = data.data();
    std::vector<double> library, plainOnes, ratios;
    double refused = 0;
    const auto libraryPush = [&] {
        const uint64_t target = theLibrarySink->received() + kPush;
        return timeMicroseconds([&] {
                   for (int64_t sent = 0; sent < kPush;) {
                       if (writeEthernet(bytes, kPushWrite) == kPushWrite) {
                           sent += kPushWrite;
                       } else {
                           ++refused;
                           std::this_thread::yield();
                       }
                   }
                   theLibrarySink->waitFor(target);
               }) /
               1000;
    };
    const auto plainPush = [&] {
        const uint64_t target = thePlainSink->received() + kPush;
        return timeMicroseconds([&] {
                   for (int64_t sent = 0; sent < kPush; sent += kPushWrite)
                       plain::sendAll(s, bytes, static_cast<std::size_t>(kPushWrite));
                   thePlainSink->waitFor(target);
               }) /
               1000;
    };
    // Each pair runs back to back, the first of them taking turns, so that
    // the machine's load changes each pair's two alike: the ratio is the
    // median of the pairs' own.
    for (auto _ : state) {
        const bool libraryFirst = library.size() % 2 == 0;
        const double first = libraryFirst ? libraryPush() : plainPush();
        const double second = libraryFirst ? plainPush() : libraryPush();
        library.push_back(libraryFirst ? first : second);
        plainOnes.push_back(libraryFirst ? second : first);
        ratios.push_back(library.back() / plainOnes.back());
    }
    mftest::closeSocket(s);
    state.counters["library_ms"] = median(library);
    state.counters["plain_ms"] = median(plainOnes);
    state.counters["ratio"] = median(ratios);
    state.counters["refused_per_push"] = refused / static_cast<double>(library.size());
}

void InitEthernetCall(benchmark::State &state)
{
    for (auto _ : state)
        if (!connectLibrary(state))
            return;
}

// Memory, not time: a host reconnects once a second for months.
void InitEthernetHeap(benchmark::State &state)
{
    if (plain::heapInUse() < 0) {
        state.SkipWithError("no heap figure on this platform");
        return;
    }
    for (int i = 0; i < 1000; ++i) // the system's first-use allocations
        InitEthernet("127.0.0.1", static_cast<int32_t>(theLibraryPeer->port()));
    const long before = plain::heapInUse();
    int failed = 0;
    for (auto _ : state)
        failed += InitEthernet("127.0.0.1", static_cast<int32_t>(theLibraryPeer->port())) != 1;
    state.counters["failed"] = failed;
    const long growth = plain::heapInUse() - before;
    state.counters["bytes_per_call"] =
        static_cast<double>(growth) / static_cast<double>(state.iterations());
}

// The file that --benchmark_out names; empty without one.
std::string outputFile(int argc, char **argv)
{
    const std::string flag = "--benchmark_out=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(flag, 0) == 0)
            return std::string(argv[i]).substr(flag.size());
    return {};
}

// Each run rewrites the output file: the first run's goes beside it, as
// another JSON file in the same folder.
void keepFirstOutput(const std::string &file)
{
    if (file.empty())
        return;
    const std::string::size_type slash = file.find_last_of("/\\");
    const std::string::size_type at = slash == std::string::npos ? 0 : slash + 1;
    std::rename(file.c_str(), (file.substr(0, at) + "macro-" + file.substr(at)).c_str());
}

void registerAll(const char *prefix)
{
    const std::string p = prefix;
    benchmark::RegisterBenchmark((p + "RoundTrip64").c_str(), RoundTrip64)->Iterations(5000);
    // Few: a round trip that waits for a delayed acknowledgement takes 40 ms.
    benchmark::RegisterBenchmark((p + "RoundTripSplit64").c_str(), RoundTripSplit64)
        ->Iterations(300);
    benchmark::RegisterBenchmark((p + "CountsEthernet").c_str(), CountsEthernetCall)
        ->Iterations(500);
    benchmark::RegisterBenchmark((p + "Push100MiB").c_str(), Push100MiB)
        ->Unit(benchmark::kMillisecond)
        ->Arg(64 << 10)
        ->Arg(1 << 20)
        ->Iterations(20);
    // Bounded: each connection leaves a port in TIME_WAIT for a minute.
    benchmark::RegisterBenchmark((p + "InitEthernet").c_str(), InitEthernetCall)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(2000);
}

} // namespace

int main(int argc, char **argv)
{
    if (!plain::start())
        return 1;
    QCoreApplication app(argc, argv);
    EchoPeer libraryEcho, plainEcho, libraryRequests(kRequest), plainRequests(kRequest);
    SinkPeer librarySink, plainSink;
    theLibrarySink = &librarySink;
    thePlainSink = &plainSink;
    theLibraryPeer = &libraryEcho;
    thePlainPeer = &plainEcho;
    theLibraryRequestPeer = &libraryRequests;
    thePlainRequestPeer = &plainRequests;
    registerAll("Macro/");
    registerAll("App/");
    benchmark::RegisterBenchmark("Macro/InitEthernetHeap", InitEthernetHeap)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(100000);
    const std::string output = outputFile(argc, argv);
    // The application keeps its own argc and argv; the benchmark edits these.
    int benchArgc = argc;
    std::vector<char *> benchArgv(argv, argv + argc + 1);
    benchmark::Initialize(&benchArgc, benchArgv.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, benchArgv.data()))
        return 1;
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all")
        filter = ".*";
    // One reporter for both runs: the library's own does not survive a second.
    benchmark::ConsoleReporter console(benchmark::ConsoleReporter::OO_Tabular);
    std::thread macro([&] {
        benchmark::RunSpecifiedBenchmarks(&console, "^Macro/(" + filter + ")");
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    app.exec();
    macro.join();
    keepFirstOutput(output);
    benchmark::RunSpecifiedBenchmarks(&console, "^App/(" + filter + ")");
    benchmark::Shutdown();
    // The library's connection ends once replaced: a peer's receive that
    // waits on it may not wake for a shutdown from another thread (Wine).
    InitEthernet("127.0.0.1", 0);
    return 0;
}
