// A host's months of uptime in a few seconds: a new connection with an
// exchange on it, many thousand times over, from one thread that runs no
// event loop, checked by the heap's own figures. Every connection replaces
// the last, and the peer sees each one closed.
//
// Each TEST runs in a process of its own (CTest starts the program once
// per case): the case without an application object needs a process that
// never made one.
#include "client_heap.h"
#include "client_support.h"
#include "loopback_peer.h"
#include "loopback_peers.h"

namespace mftest {
namespace {

constexpr int kWarmUp = 1000;
constexpr int kCycles = 20000;
// Far below what one record left behind per call adds up to (the queue
// entries that moving a socket left on its old thread came to 50 bytes a
// call, 1 MB here), far above the allocator's own unevenness.
constexpr long kGrowthBound = 256 * 1024;

const QByteArray kMessage("soak\x00 cycle \x00 bytes", 18);

// A new connection and one exchange on it; false at the first failure.
bool cycle(uint16_t port)
{
    return InitEthernet("127.0.0.1", port) == 1 && write(kMessage) == kMessage.size() &&
           readBytes(kMessage.size()) == kMessage;
}

struct Soak {
    int failedAt = -1;
    long growth = 0;
};

Soak soak(uint16_t port)
{
    Soak result;
    for (int i = 0; i < kWarmUp && result.failedAt < 0; ++i)
        if (!cycle(port))
            result.failedAt = i;
    const long before = heapInUse();
    for (int i = 0; i < kCycles && result.failedAt < 0; ++i)
        if (!cycle(port))
            result.failedAt = kWarmUp + i;
    result.growth = heapInUse() - before;
    // The last one is replaced too.
    EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    return result;
}

void expectNothingLeft(const Soak &result, const LoopbackPeers &peers)
{
    EXPECT_EQ(result.failedAt, -1);
    EXPECT_LT(result.growth, kGrowthBound) << result.growth / kCycles << " bytes a cycle";
    EXPECT_TRUE(peers.allClosed()) << peers.open() << " of " << peers.accepted() << " open";
    EXPECT_EQ(peers.accepted(), kWarmUp + kCycles);
    EXPECT_EQ(peers.received(), (kWarmUp + kCycles) * kMessage.size());
}

class ClientSoak : public AsHost {};

TEST_F(ClientSoak, ConnectionsFromALongLivedMacroThreadLeaveNothingBehind)
{
    LoopbackPeers peers;
    Soak result;
    runAsHost([&] { result = soak(peers.port()); });
    expectNothingLeft(result, peers);
}

TEST_F(ClientSoak, ConnectionsFromTheApplicationThreadLeaveNothingBehind)
{
    hostApplication();
    LoopbackPeers peers;
    const Soak result = soak(peers.port());
    expectNothingLeft(result, peers);
}

TEST(ClientSoakWithoutApplication, ConnectionsLeaveNothingBehind)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "needs a process without an application object: run this case alone";
    LoopbackPeers peers;
    const Soak result = soak(peers.port());
    expectNothingLeft(result, peers);
}

} // namespace
} // namespace mftest
