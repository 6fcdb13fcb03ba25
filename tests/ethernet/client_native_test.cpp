// The client's system-socket layer as the connection uses it: the options of
// its sockets, what a child process inherits, a name's several addresses
// within one wait, the courier's wait on a peer that resets, and a null
// host name. Real sockets on 127.0.0.1 and ::1.
#include "MacroFunction.h"
#include "ethernet/client/courier_wait.h"
#include "ethernet/client/native.h"
#include "full_backlog.h"
#include "native_probe.h"
#include "raw_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

namespace mftest {
namespace {

using std::chrono::milliseconds;

mf::Deadline within(milliseconds wait) { return mf::Clock::now() + wait; }

// A listener on 127.0.0.1 and the library's connection to it, accepted.
class Connected {
public:
    Connected()
    {
        listener_ = listenOn("127.0.0.1", port_);
        library_ = mf::connectWithin({"127.0.0.1"}, port_, within(milliseconds(100)));
        if (library_ != mf::kNoSocket)
            peer_ = acceptOne(listener_);
    }
    ~Connected()
    {
        if (library_ != mf::kNoSocket)
            mf::closeNative(library_);
        closeSocket(peer_);
        closeSocket(listener_);
    }
    Connected(const Connected &) = delete;
    Connected &operator=(const Connected &) = delete;

    bool made() const { return library_ != mf::kNoSocket && peer_ != -1; }
    mf::NativeSocket library() const { return library_; }
    std::intptr_t takePeer() { return std::exchange(peer_, -1); }

private:
    uint16_t port_ = 0;
    std::intptr_t listener_ = -1;
    mf::NativeSocket library_ = mf::kNoSocket;
    std::intptr_t peer_ = -1;
};

// A request written in parts goes out part by part, not held for the peer's
// delayed acknowledgement of the first.
TEST(ClientSocket, SendsEachWriteAtOnce)
{
    Connected link;
    ASSERT_TRUE(link.made());
    EXPECT_TRUE(sendsAtOnce(link.library()));
}

// A host that starts helper programs must not leave the library's
// connections open in them.
TEST(ClientSocket, NoChildProcessInheritsTheConnectionOrTheCouriersWake)
{
    const std::set<std::intptr_t> before = inheritedByChildren();
    Connected link;
    ASSERT_TRUE(link.made());
    mf::CourierWait wait;
    ASSERT_TRUE(wait.open());
    std::set<std::intptr_t> gained;
    const std::set<std::intptr_t> after = inheritedByChildren();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(gained, gained.begin()));
    EXPECT_TRUE(gained.empty()) << gained.size() << " new inheritable descriptors";
}

// The first address takes no connection at all; the second, on ::1 at the
// same port, answers and still gets its share of the wait.
TEST(ClientSocket, ANameWhoseFirstAddressNeverAnswersConnectsThroughTheNext)
{
    std::unique_ptr<FullBacklogListener> silent;
    std::intptr_t answering = -1;
    for (int i = 0; i < 10 && answering == -1; ++i) {
        silent = std::make_unique<FullBacklogListener>();
        uint16_t port = silent->port();
        if (silent->full())
            answering = listenOn("::1", port);
    }
    if (answering == -1)
        GTEST_SKIP() << "no full backlog on 127.0.0.1 beside a listener on ::1 here";
    const mf::NativeSocket s =
        mf::connectWithin({"127.0.0.1", "::1"}, silent->port(), within(milliseconds(100)));
    EXPECT_NE(s, mf::kNoSocket);
    if (s != mf::kNoSocket)
        mf::closeNative(s);
    closeSocket(answering);
}

// The courier watches a connection whose backlog waits for room; the peer's
// reset must end that wait, not the next call of the host.
TEST(ClientSocket, APeerThatResetsEndsTheCouriersWaitForRoomToWrite)
{
    Connected link;
    ASSERT_TRUE(link.made());
    const std::string block(1 << 16, 'b');
    while (mf::sendSome(link.library(), block.data(), static_cast<int64_t>(block.size())) > 0) {
    }
    mf::CourierWait wait;
    ASSERT_TRUE(wait.open());
    std::vector<mf::Watch> watches{mf::Watch{.socket = link.library(), .write = true}};
    wait.wait(watches, 0);
    ASSERT_FALSE(watches[0].writable) << "the system still takes bytes";

    resetAndClose(link.takePeer());
    const auto deadline = mf::Clock::now() + std::chrono::seconds(30);
    while (!watches[0].writable && mf::Clock::now() < deadline) {
        watches[0] = mf::Watch{.socket = link.library(), .write = true};
        wait.wait(watches, 30000);
    }
    EXPECT_TRUE(watches[0].writable) << "the courier would go on waiting";
    EXPECT_EQ(mf::sendSome(link.library(), "x", 1), -1);
}

// A socket the system no longer knows shows as ready, so that the courier's
// own call finds it failed instead of waiting on it again and again.
TEST(ClientSocket, AWatchedSocketThatIsGoneShowsReady)
{
    mf::CourierWait wait;
    ASSERT_TRUE(wait.open());
    mf::NativeSocket gone = mf::kNoSocket;
    {
        Connected link;
        ASSERT_TRUE(link.made());
        gone = link.library();
    }
    std::vector<mf::Watch> watches{mf::Watch{.socket = gone, .read = true, .write = true}};
    wait.wait(watches, 1000);
    EXPECT_TRUE(watches[0].readable);
    EXPECT_TRUE(watches[0].writable);
}

TEST(ClientLookup, ANullHostGivesZeroAndLeavesAnUnconnectedSocket)
{
    uint16_t port = 0;
    const std::intptr_t listener = listenOn("127.0.0.1", port);
    ASSERT_NE(listener, -1);
    EXPECT_EQ(InitEthernet(nullptr, port), 0);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(writeEthernet(five, 5), 5);
    EXPECT_EQ(CountsEthernet(), 0);
    closeSocket(listener);
}

} // namespace
} // namespace mftest
