// Peers that never answer: a listener that leaves the connection attempt
// unanswered, a peer that accepts and then takes nothing, and one that sends
// all the while. POSIX sockets: Qt's own read whatever arrives.
#include "client_support.h"
#include "full_backlog.h"
#include "loopback_peer.h"
#include "raw_peer.h"

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace mftest {
namespace {

using namespace std::chrono;

class UnansweredConnection : public AsHost {};

TEST_F(UnansweredConnection, InitEthernetGivesUpAfterItsWait)
{
    FullBacklogListener listener;
    if (!listener.full())
        GTEST_SKIP() << "the kernel answered every connection to a full backlog";
    runAsHost([&] {
        const auto start = steady_clock::now();
        EXPECT_EQ(InitEthernet("127.0.0.1", listener.port()), 0);
        const auto waited = steady_clock::now() - start;
        EXPECT_GE(waited, milliseconds(99));
        EXPECT_LT(waited, seconds(2));

        const uint8_t five[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(writeEthernet(five, 5), 5);
        uint8_t buffer[1] = {0xEE};
        EXPECT_EQ(readEthernet(buffer), 0);
        EXPECT_EQ(CountsEthernet(), 0);
        EXPECT_EQ(ClearEthernet(), 1);
    });
}

TEST_F(UnansweredConnection, ReplacedConnectionGivesUpOnAPeerThatTakesNothing)
{
    RawPeer deaf;
    LoopbackPeer next([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
        deaf.accept();
        // More than the two ends' system buffers hold, up to the bound.
        const QByteArray chunk(1 << 20, 'd');
        int accepted = 0;
        while (accepted < 64 && write(chunk) == chunk.size())
            ++accepted;
        ASSERT_LT(accepted, 64) << "no bound on what waits for the peer";
        ASSERT_EQ(InitEthernet("127.0.0.1", next.port()), 1);
        const auto replaced = steady_clock::now();
        EXPECT_FALSE(deaf.waitEnded(seconds(9))) << "gave up before its 10 s";
        EXPECT_TRUE(deaf.waitEnded(seconds(20))) << "still waits for the peer";
        EXPECT_LT(steady_clock::now() - replaced, seconds(30));
    });
}

// Sockets the process holds now.
int socketsOpen()
{
    int n = 0;
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (const dirent *entry = readdir(fds)) {
            char target[64] = {};
            const std::string path = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(path.c_str(), target, sizeof target - 1) > 0 &&
                std::string(target).rfind("socket:", 0) == 0)
                ++n;
        }
        closedir(fds);
    }
    return n;
}

// Peers that neither read nor end their side keep every replaced
// connection waiting: a listener that never accepts holds them all in its
// queue. Beyond 32 the oldest is given up at once, not at the courier's next
// round, also when the courier shares the one processor with the caller.
TEST_F(UnansweredConnection, NoMoreThan32ReplacedConnectionsAreEverAlive)
{
    constexpr int kReplaces = 300;
    // The current connection beside the replaced ones.
    constexpr int kMostAlive = 32 + 1;
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    CPU_SET(static_cast<size_t>(cpu), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    uint16_t port = 0;
    const int before = socketsOpen();
    const std::intptr_t listener = listenOnLoopback(kReplaces + 8, port);
    ASSERT_GE(listener, 0);
    int most = 0, connected = 0;
    for (int i = 0; i < kReplaces; ++i) {
        connected += InitEthernet("127.0.0.1", port);
        most = std::max(most, socketsOpen() - before - 1);
    }
    EXPECT_EQ(connected, kReplaces);
    EXPECT_LE(most, kMostAlive) << "library sockets open at once";
    EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    closeSocket(listener);
}

// Context switches of every thread of the process so far.
long contextSwitches()
{
    long total = 0;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    closedir(tasks);
    return total;
}

// Bytes waiting for a peer that takes nothing wake nobody: the library
// waits on the system for the peer, with no timer ticking meanwhile.
TEST_F(UnansweredConnection, AStalledPeerWakesNoThreadWhileBytesWait)
{
    RawPeer deaf;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
        deaf.accept();
        const QByteArray chunk(1 << 20, 's');
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(write(chunk), chunk.size());
        const long before = contextSwitches();
        std::this_thread::sleep_for(seconds(1));
        // A 2 ms tick alone would make 500.
        EXPECT_LT(contextSwitches() - before, 100) << "something wakes while the peer stalls";
    });
}

// The library holds a bounded amount for a peer that reads nothing: a write
// that does not fit is refused whole, and none of its bytes is ever sent.
TEST_F(UnansweredConnection, AWriteBeyondTheBoundIsRefusedWholeAndSendsNothing)
{
    RawPeer deaf;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
        deaf.accept();
        EXPECT_EQ(write(QByteArray((16 << 20) + 1, 'x')), 0) << "more than the bound at once";
        std::string expected;
        QByteArray chunk(1 << 20, '\0');
        int refused = -1;
        for (int i = 0; i < 64 && refused < 0; ++i) {
            chunk.fill(static_cast<char>('A' + i % 26));
            if (write(chunk) == chunk.size())
                expected.append(chunk.constData(), static_cast<size_t>(chunk.size()));
            else
                refused = i;
        }
        ASSERT_GE(refused, 16) << "refused before 16 MiB were held";
        EXPECT_EQ(write("END"), 3) << "a write that fits after the refused one";
        expected += "END";
        const std::string got = deaf.readUntil("END", seconds(60));
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "bytes of the refused write were sent";
    });
}

// A peer that sends all the while it reads, as a device streaming readings
// does: once the connection is replaced it still gets every byte
// writeEthernet accepted, then the end, and no reset.
TEST_F(UnansweredConnection, AReplacedConnectionWhosePeerKeepsSendingDeliversAllThenTheEnd)
{
    RawPeer talker;
    LoopbackPeer next([](PeerLink &link) { link.echo(); });
    constexpr size_t kTotal = 200000;
    std::atomic<bool> stop{false};
    std::thread chatter;
    std::string got;
    bool ended = false;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", talker.port()), 1);
        talker.accept();
        chatter = std::thread([&] { talker.sendUntil(stop); });
        const QByteArray data(static_cast<int>(kTotal), 'w');
        ASSERT_EQ(write(data), static_cast<int32_t>(kTotal));
        ASSERT_GT(waitForCount(1), 0) << "the peer sends";
        ASSERT_EQ(InitEthernet("127.0.0.1", next.port()), 1);
        got = talker.readToEnd(seconds(20), ended);
        stop = true;
        chatter.join();
    });
    EXPECT_EQ(got.size(), kTotal);
    EXPECT_TRUE(ended) << "the connection was reset, not ended";
}

} // namespace
} // namespace mftest
