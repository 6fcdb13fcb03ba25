// The connection's own calls on a real socket: what ClearEthernet and a
// replaced connection drop is what was asked for, never what arrives
// meanwhile, and no argument ends the host.
#include "client_support.h"
#include "ethernet/client/connection.h"
#include "raw_peer.h"

namespace mftest {
namespace {

using namespace std::chrono;

TEST(ClientConnectionDrop, DropsNoMoreThanItWasAskedFor)
{
    RawPeer peer;
    mf::Connection connection;
    connection.adopt(mf::connectWithin({"127.0.0.1"}, peer.port(), steady_clock::now() + seconds(10)));
    ASSERT_TRUE(connection.connected());
    peer.accept();
    ASSERT_TRUE(peer.send(std::string(30, 'a')));
    const auto deadline = steady_clock::now() + seconds(10);
    while (connection.waiting() < 30 && steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(connection.waiting(), 30);
    EXPECT_TRUE(connection.drop(10));
    EXPECT_EQ(connection.waiting(), 20) << "bytes beyond the ten asked for were dropped";
}

TEST(ClientBoundary, ANullHostIsAConnectionNotMade)
{
    EXPECT_EQ(InitEthernet(nullptr, 80), 0);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(writeEthernet(five, 5), 5);
    EXPECT_EQ(CountsEthernet(), 0);
}

} // namespace
} // namespace mftest
