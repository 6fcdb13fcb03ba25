// The client connection as a host uses it: the application's event loop on
// the main thread, the calls from another thread, an echo peer on loopback.
//
//   RoundTrip64/ratio   64 bytes out and back through writeEthernet and
//                       readEthernet against the same with plain sockets,
//                       alternating in one run; medians in microseconds
//   CountsEthernet      one call
//   InitEthernet        one connection to a listener on 127.0.0.1
//   InitEthernetHeap    100,000 connections from the one macro thread, each
//                       replacing the last; bytes_per_call is the growth of
//                       the heap in use (glibc's own figures) per call
#include "MacroFunction.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Serves one connection at a time, echoing until the client closes.
class EchoPeer {
public:
    EchoPeer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t size = sizeof a;
        bind(listener_, reinterpret_cast<sockaddr *>(&a), size);
        listen(listener_, 64);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The library never closes its current connection: end it from here.
    ~EchoPeer()
    {
        shutdown(listener_, SHUT_RDWR);
        if (const int fd = client_.load(); fd >= 0)
            shutdown(fd, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void serve()
    {
        for (;;) {
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            client_ = fd;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char buffer[65536];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                if (write(fd, buffer, static_cast<size_t>(n)) != n)
                    break;
            client_ = -1;
            close(fd);
        }
    }

    int listener_ = -1;
    std::atomic<int> client_{-1};
    uint16_t port_ = 0;
    std::thread thread_;
};

// Made and ended by main, around the run.
EchoPeer *theLibraryPeer = nullptr;
EchoPeer *thePlainPeer = nullptr;

EchoPeer &libraryPeer() { return *theLibraryPeer; }
EchoPeer &plainPeer() { return *thePlainPeer; }

const uint8_t kMessage[64] = {1, 2, 3, 0, 5};

// Result: the readEthernet calls it took.
int libraryRoundTrip()
{
    static uint8_t buffer[65535];
    writeEthernet(kMessage, sizeof kMessage);
    int reads = 0;
    for (int32_t got = 0; got < 64; ++reads) {
        const int32_t n = readEthernet(buffer);
        if (n < 0)
            break;
        got += n;
    }
    return reads;
}

void plainRoundTrip(int fd)
{
    uint8_t buffer[64];
    if (write(fd, kMessage, sizeof kMessage) != 64)
        return;
    for (size_t got = 0; got < 64;) {
        const ssize_t n = read(fd, buffer + got, 64 - got);
        if (n <= 0)
            return;
        got += static_cast<size_t>(n);
    }
}

int plainConnection()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(plainPeer().port());
    connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

double medianMicroseconds(std::vector<double> &v)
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

void RoundTrip64(benchmark::State &state)
{
    if (InitEthernet("127.0.0.1", libraryPeer().port()) != 1) {
        state.SkipWithError("no connection");
        return;
    }
    const int fd = plainConnection();
    std::vector<double> library, plain;
    double reads = 0;
    for (auto _ : state) {
        library.push_back(timeMicroseconds([&reads] { reads += libraryRoundTrip(); }));
        plain.push_back(timeMicroseconds([fd] { plainRoundTrip(fd); }));
    }
    close(fd);
    const double l = medianMicroseconds(library), p = medianMicroseconds(plain);
    state.counters["library_us"] = l;
    state.counters["plain_us"] = p;
    state.counters["ratio"] = p > 0 ? l / p : 0;
    state.counters["reads_per_trip"] = reads / static_cast<double>(library.size());
}
BENCHMARK(RoundTrip64)->Iterations(20000);

// Each side alone, for a look at how they disturb each other.
void RoundTrip64Library(benchmark::State &state)
{
    if (InitEthernet("127.0.0.1", libraryPeer().port()) != 1) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        libraryRoundTrip();
}
BENCHMARK(RoundTrip64Library)->Unit(benchmark::kMicrosecond);

void RoundTrip64Plain(benchmark::State &state)
{
    const int fd = plainConnection();
    for (auto _ : state)
        plainRoundTrip(fd);
    close(fd);
}
BENCHMARK(RoundTrip64Plain)->Unit(benchmark::kMicrosecond);

void CountsEthernetCall(benchmark::State &state)
{
    if (InitEthernet("127.0.0.1", libraryPeer().port()) != 1) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CountsEthernet());
}
BENCHMARK(CountsEthernetCall)->Name("CountsEthernet");

void InitEthernetCall(benchmark::State &state)
{
    for (auto _ : state)
        if (InitEthernet("127.0.0.1", libraryPeer().port()) != 1)
            state.SkipWithError("no connection");
}
// Bounded: each connection leaves a port in TIME_WAIT for a minute.
BENCHMARK(InitEthernetCall)->Name("InitEthernet")->Unit(benchmark::kMicrosecond)->Iterations(2000);

long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// Memory, not time: a host reconnects once a second for months.
void InitEthernetHeap(benchmark::State &state)
{
    for (int i = 0; i < 1000; ++i) // Qt's and the system's first-use allocations
        InitEthernet("127.0.0.1", libraryPeer().port());
    const long before = heapInUse();
    int failed = 0;
    for (auto _ : state)
        failed += InitEthernet("127.0.0.1", libraryPeer().port()) != 1;
    state.counters["failed"] = failed;
    const long growth = heapInUse() - before;
    state.counters["bytes_per_call"] =
        static_cast<double>(growth) / static_cast<double>(state.iterations());
}
BENCHMARK(InitEthernetHeap)->Unit(benchmark::kMicrosecond)->Iterations(100000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EchoPeer libraryEcho, plainEcho;
    theLibraryPeer = &libraryEcho;
    thePlainPeer = &plainEcho;
    // The application keeps its own argc and argv; the benchmark edits these.
    int benchArgc = argc;
    std::vector<char *> benchArgv(argv, argv + argc + 1);
    int status = 0;
    std::thread macro([&] {
        benchmark::Initialize(&benchArgc, benchArgv.data());
        if (benchmark::ReportUnrecognizedArguments(benchArgc, benchArgv.data()))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    macro.join();
    return status;
}
