// One mailbox request answered at once by the host's service, end to end:
// the one 10 ms pause plus what the exchange itself costs. Each repetition
// times a single call, so the aggregates give the median of single calls.
// The files live under TMPDIR. On ext4, emptying "tcpwrite" waits for the
// write-back of its previous contents, which the file system starts when a
// file emptied by truncation is closed: about 1 ms per ServerwriteEthernet
// that tmpfs does not have.
#include "MacroFunction.h"
#include "../host/ethernet_server.h"
#include "../host/mailbox_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    std::unique_ptr<mfhost::StateRecord> record = std::make_unique<mfhost::StateRecord>();
    mfhost::EthernetServer server;
    mfhost::MailboxService service{*record, dir.path(), server};
    QTcpSocket client;

    Host()
    {
        QDir::setCurrent(dir.path());
        server.listen(0);
        service.start();
        client.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
        client.waitForConnected(5000);
        waitFor([&] { return server.clientCount() == 1; });
    }
    ~Host() { QDir::setCurrent(previous); }

    template <typename Pred>
    static void waitFor(Pred pred)
    {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!pred() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    // Bytes from the client, held by the server before the timed call.
    void receiveFromClient(int count)
    {
        const qint64 before = server.held();
        client.write(QByteArray(count, 'r'));
        client.waitForBytesWritten(5000);
        waitFor([&] { return server.held() == before + count; });
    }
};

Host *host = nullptr;

template <typename Call>
void timeOne(benchmark::State &state, Call call)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(call());
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        state.counters["beyond_pause_us"] = (took.count() - 0.010) * 1e6;
    }
}

void BM_Counts(benchmark::State &state)
{
    host->receiveFromClient(64);
    timeOne(state, [] { return ServerCountsEthernet(host->record->data()); });
}

void BM_Read64(benchmark::State &state)
{
    host->server.clear();
    host->receiveFromClient(64);
    static uint8_t buffer[mfhost::MailboxService::kMaxDelivery];
    timeOne(state, [] { return ServerreadEthernet(buffer, host->record->data()); });
}

void BM_Write64(benchmark::State &state)
{
    static const uint8_t data[64] = {};
    timeOne(state, [] { return ServerwriteEthernet(data, 64, host->record->data()); });
    host->client.readAll();
}

void BM_Clear(benchmark::State &state)
{
    timeOne(state, [] { return ServerClearEthernet(host->record->data()); });
}

#define MAILBOX_BENCHMARK(fn)                                                                      \
    BENCHMARK(fn)->UseManualTime()->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)    \
        ->Unit(benchmark::kMillisecond)

MAILBOX_BENCHMARK(BM_Counts);
MAILBOX_BENCHMARK(BM_Read64);
MAILBOX_BENCHMARK(BM_Write64);
MAILBOX_BENCHMARK(BM_Clear);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Host h;
    host = &h;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host = nullptr;
    return 0;
}
