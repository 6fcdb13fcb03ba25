// Peers that never answer: a listener that leaves the connection attempt
// unanswered, and a peer that accepts and then takes nothing. POSIX sockets:
// Qt's own read whatever arrives.
#include "client_support.h"
#include "full_backlog_posix.h"
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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

// Accepts one connection on 127.0.0.1 and never reads from it.
class DeafPeer {
public:
    DeafPeer()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr *>(&address), size);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~DeafPeer()
    {
        close(accepted_);
        close(listener_);
    }
    DeafPeer(const DeafPeer &) = delete;
    DeafPeer &operator=(const DeafPeer &) = delete;

    uint16_t port() const { return port_; }
    void accept() { accepted_ = ::accept(listener_, nullptr, nullptr); }
    // True once the connection has been reset or closed, within limit.
    bool waitEnded(milliseconds limit) const
    {
        const auto deadline = steady_clock::now() + limit;
        while (steady_clock::now() < deadline) {
            pollfd p{accepted_, 0, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & (POLLHUP | POLLERR)))
                return true;
        }
        return false;
    }

private:
    int listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int accepted_ = -1;
    uint16_t port_ = 0;
};

TEST_F(UnansweredConnection, ReplacedConnectionGivesUpOnAPeerThatTakesNothing)
{
    DeafPeer deaf;
    LoopbackPeer next([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
        deaf.accept();
        // More than the two ends' system buffers hold.
        const QByteArray chunk(1 << 20, 'd');
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(write(chunk), chunk.size());
        ASSERT_EQ(InitEthernet("127.0.0.1", next.port()), 1);
        const auto replaced = steady_clock::now();
        EXPECT_FALSE(deaf.waitEnded(seconds(9))) << "gave up before its 10 s";
        EXPECT_TRUE(deaf.waitEnded(seconds(20))) << "still waits for the peer";
        EXPECT_LT(steady_clock::now() - replaced, seconds(30));
    });
}

} // namespace
} // namespace mftest
