// The client connection in a process that has no Qt application object.
//
// Each TEST runs in a process of its own: CTest starts the program once per
// case (gtest_discover_tests with a --gtest_filter each), and the no-socket
// case depends on that, since the socket pointer lives as long as the
// process. It is also declared first, so a plain run of the whole program
// meets it before any InitEthernet.
#include "client_support.h"
#include "loopback_peer.h"

#include <QCoreApplication>

namespace mftest {
namespace {

class WithoutApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        // Qt takes the thread of its first object for the main thread; the
        // peers' threads must not be it.
        const QObject first;
    }
};

TEST_F(WithoutApplication, BeforeAnyInitEthernetThereIsNoSocket)
{
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(writeEthernet(data, 3), 0);
    EXPECT_EQ(writeEthernet(data, -3), 0);
    EXPECT_EQ(readEthernet(buffer), -1);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(ClearEthernet(), 0);
    EXPECT_EQ(CountsEthernet(), -1);
}

// The socket stays with the calling thread, and each data call sends and
// takes in what it can without waiting.
TEST_F(WithoutApplication, TheCallerDrivesTheConnection)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
    const QByteArray message("\x00zero\x00", 6);
    EXPECT_EQ(write(message), 6);
    EXPECT_EQ(waitForCount(6), 6);
    EXPECT_EQ(readBytes(6), message);
    EXPECT_EQ(write("abc"), 3);
    ASSERT_EQ(waitForCount(3), 3);
    EXPECT_EQ(ClearEthernet(), 1);
    EXPECT_EQ(CountsEthernet(), 0);
}

TEST_F(WithoutApplication, HostNameIsLookedUpWithoutQtsThreadPool)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    ASSERT_EQ(InitEthernet("localhost", peer.port()), 1);
    EXPECT_EQ(write("name"), 4);
    EXPECT_EQ(readBytes(4), QByteArray("name"));
}

TEST_F(WithoutApplication, ConnectionMadeOnOneThreadServesAnother)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    std::thread([&] { EXPECT_EQ(InitEthernet("127.0.0.1", peer.port()), 1); }).join();
    std::thread([] {
        EXPECT_EQ(write("hop"), 3);
        EXPECT_EQ(readBytes(3), QByteArray("hop"));
    }).join();
    bool closed = false;
    LoopbackPeer second([&](PeerLink &link) { closed = link.waitClosed(); });
    // Replacing it from a third thread closes it at the first peer.
    std::thread([&] { EXPECT_EQ(InitEthernet("127.0.0.1", second.port()), 1); }).join();
    peer.join();
    EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    second.join();
    EXPECT_TRUE(closed);
}

// A host that ends its application object and goes on calling, from another
// thread than the one that connected: every call works and nothing is
// printed.
TEST_F(WithoutApplication, AfterTheApplicationObjectIsGoneCallsWorkAndPrintNothing)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    LoopbackPeer next([](PeerLink &link) { link.echo(); });
    CapturedStderr printed;
    {
        static int argc = 1;
        static char name[] = "host";
        static char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        std::thread([&] { EXPECT_EQ(InitEthernet("127.0.0.1", peer.port()), 1); }).join();
    }
    std::thread([&] {
        EXPECT_EQ(write("gone"), 4);
        EXPECT_EQ(readBytes(4), QByteArray("gone"));
        EXPECT_EQ(write("xy"), 2);
        EXPECT_EQ(waitForCount(2), 2);
        EXPECT_EQ(ClearEthernet(), 1);
        EXPECT_EQ(CountsEthernet(), 0);
        ASSERT_EQ(InitEthernet("127.0.0.1", next.port()), 1);
        EXPECT_EQ(write("on"), 2);
        EXPECT_EQ(readBytes(2), QByteArray("on"));
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    }).join();
    EXPECT_EQ(printed.text(), "");
}

} // namespace
} // namespace mftest
