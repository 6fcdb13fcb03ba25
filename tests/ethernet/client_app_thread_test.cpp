// The client connection whatever the application thread does: busy for a
// second in one handler, or with its event loop stopped. No call waits for
// that thread.
#include "client_support.h"
#include "loopback_peer.h"

#include <QEvent>
#include <QObject>

#include <atomic>

namespace mftest {
namespace {

using namespace std::chrono;

class ApplicationThread : public AsHost {};

// Spends a second in one event handler on the application thread.
class BusyHandler : public QObject {
public:
    std::atomic<bool> busy{false};
    std::atomic<bool> over{false};

protected:
    void customEvent(QEvent *) override
    {
        busy = true;
        std::this_thread::sleep_for(seconds(1));
        over = true;
    }
};

// Each client call, timed: none may take more than a fraction of the second
// the application thread is away.
template <typename Call>
auto timed(Call call, milliseconds limit) -> decltype(call())
{
    const auto start = steady_clock::now();
    auto result = call();
    EXPECT_LT(steady_clock::now() - start, limit) << "the call waited for the application thread";
    return result;
}

TEST_F(ApplicationThread, BusyInAHandlerDelaysNoCall)
{
    LoopbackPeer first([](PeerLink &link) { link.echo(); });
    LoopbackPeer second([](PeerLink &link) { link.echo(); });
    BusyHandler handler;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", first.port()), 1);
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        while (!handler.busy)
            std::this_thread::yield();
        constexpr milliseconds kLimit{300};
        EXPECT_EQ(timed([&] { return InitEthernet("127.0.0.1", second.port()); }, kLimit), 1);
        EXPECT_EQ(timed([] { return write("busy"); }, kLimit), 4);
        EXPECT_EQ(readBytes(4, kLimit), QByteArray("busy"));
        EXPECT_EQ(timed([] { return CountsEthernet(); }, kLimit), 0);
        EXPECT_EQ(timed([] { return ClearEthernet(); }, kLimit), 1);
        EXPECT_FALSE(handler.over) << "measured after the handler ended";
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    });
    EXPECT_TRUE(second.accepted());
}

// The application object lives on, its event loop no longer runs, as while
// a host joins its macro thread on the way out.
TEST_F(ApplicationThread, StoppedLoopLeavesEveryCallWorking)
{
    hostApplication();
    LoopbackPeer first([](PeerLink &link) { link.echo(); });
    LoopbackPeer second([](PeerLink &link) { link.echo(); });
    std::thread macro([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", first.port()), 1);
        EXPECT_EQ(write("one"), 3);
        EXPECT_EQ(waitForCount(3), 3);
        EXPECT_EQ(CountsEthernet(), 3);
        EXPECT_EQ(readBytes(3), QByteArray("one"));
        EXPECT_EQ(write("two"), 3);
        EXPECT_EQ(waitForCount(3), 3);
        EXPECT_EQ(ClearEthernet(), 1);
        EXPECT_EQ(CountsEthernet(), 0);
        ASSERT_EQ(InitEthernet("127.0.0.1", second.port()), 1);
        EXPECT_EQ(write("three"), 5);
        EXPECT_EQ(readBytes(5), QByteArray("three"));
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    });
    macro.join();
}

} // namespace
} // namespace mftest
