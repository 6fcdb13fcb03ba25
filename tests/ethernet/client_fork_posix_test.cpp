// A host that forks while the courier sends a backlog or while InitEthernet
// replaces the connection: the child starts without the courier and without
// the lock held, its calls return, and the parent's connection goes on.
// POSIX only: there is no fork on Windows.
#include "client_support.h"
#include "ethernet/client/connection.h"
#include "loopback_peer.h"
#include "loopback_peers.h"
#include "raw_peer.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace mftest {
namespace {

using namespace std::chrono;

// The child's part: its calls, as its exit status.
int childCalls(uint16_t echoPort)
{
    const uint8_t five[5] = {'c', 'h', 'i', 'l', 'd'};
    if (writeEthernet(five, 5) != 5)
        return 2;
    if (InitEthernet("127.0.0.1", echoPort) != 1)
        return 3;
    if (write("mine") != 4 || readBytes(4) != QByteArray("mine"))
        return 4;
    return 0;
}

// The child's status, or -1 when it had not ended by the deadline (and was
// killed).
int waitForChild(pid_t child, milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkSafeAllocator = false;
#else
constexpr bool kForkSafeAllocator = true;
#endif

// ThreadSanitizer (GCC 12's) keeps the parent's threads on its books in a
// child and dies when a thread the child starts gets the id of one of them,
// which glibc's stack cache makes likely. Under it the children end at once:
// the parent's side of the fork is still checked, the child's calls are
// checked in the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kChildMayStartThreads = false;
#else
constexpr bool kChildMayStartThreads = true;
#endif

class ClientFork : public ::testing::Test {};

// A macro thread writes all the while, so the lock is often held when the
// main thread forks; the peer reads at once, the rest goes by the courier.
TEST_F(ClientFork, AChildForkedWhileTheCourierSendsCallsAtOnceAndTheParentGoesOn)
{
    if (!kForkSafeAllocator)
        GTEST_SKIP() << "AddressSanitizer's allocator takes no lock around fork: a child may "
                        "hang in malloc whatever the library does";
    constexpr int kChildren = 300;
    RawPeer peer;
    LoopbackPeers echo;
    ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
    peer.accept();
    std::atomic<bool> stop{false};
    std::atomic<size_t> accepted{0}, taken{0};
    std::thread macro([&] {
        const QByteArray chunk(64 * 1024, 'p');
        while (!stop)
            accepted += static_cast<size_t>(write(chunk));
    });
    std::thread reader([&] {
        while (!stop)
            taken += peer.take(1 << 20, milliseconds(50));
    });
    int hung = 0, failed = 0;
    // One child that hangs is enough to know.
    for (int i = 0; i < kChildren && hung == 0; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(kChildMayStartThreads ? childCalls(echo.port()) : 0);
        const int status = waitForChild(child, seconds(20));
        hung += status == -1;
        failed += status > 0;
    }
    stop = true;
    macro.join();
    reader.join();
    if (taken < accepted)
        taken += peer.take(accepted - taken, seconds(30));
    EXPECT_GE(taken, accepted) << "the parent's bytes stopped at a fork";
    EXPECT_EQ(hung, 0) << "a child hung in its calls";
    EXPECT_EQ(failed, 0) << "children whose calls failed";
    EXPECT_FALSE(peer.waitEnded(milliseconds(0))) << "a child ended the parent's connection";
    EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
}

// The backlog stays the parent's to send, once; what the child writes on
// the socket they share is the child's, and replacing the connection in the
// child still sends it and ends nothing.
TEST_F(ClientFork, EachProcessSendsOnlyWhatItWroteAndTheChildEndsNothing)
{
    if (!kForkSafeAllocator)
        GTEST_SKIP() << "AddressSanitizer's allocator takes no lock around fork";
    if (!kChildMayStartThreads)
        GTEST_SKIP() << "ThreadSanitizer may end a child whose courier starts";
    RawPeer peer;
    ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
    peer.accept();
    size_t accepted = 0;
    for (int i = 0; i < 8; ++i)
        accepted += static_cast<size_t>(write(QByteArray(1 << 20, 'p')));
    const uint16_t refusing = refusingPort();
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(release[1]);
        const bool wrote = write("child") == 5;
        const bool replaced = InitEthernet("127.0.0.1", refusing) == 0;
        // Alive, and its courier with it, until the parent has its bytes.
        char end = 0;
        (void)!read(release[0], &end, 1);
        _exit(wrote && replaced ? 0 : 1);
    }
    close(release[0]);
    const size_t got = peer.take(accepted + 5, seconds(30));
    bool ended = true;
    const std::string more = peer.readToEnd(milliseconds(200), ended);
    close(release[1]);
    EXPECT_EQ(waitForChild(child, seconds(20)), 0);
    EXPECT_EQ(got + more.size(), accepted + 5) << "bytes doubled or lost";
    EXPECT_FALSE(ended) << "the child ended the parent's connection";
    EXPECT_EQ(InitEthernet("127.0.0.1", refusing), 0);
}

// A host's own fork does not wait for the client calls: one at the moment
// InitEthernet has handed the old connection over leaves the child either
// connection, never one the parent has freed (which the child would free
// again when it replaces it), whether the old one closed at once or went
// to the courier.
class ClientForkWhileReplacing : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { mf::afterReplacing = nullptr; }

    static int childOfReplace()
    {
        if (mf::clientSocket == replacedOne)
            return 5;
        if (InitEthernet("127.0.0.1", refusingPort()) != 0)
            return 6;
        return write("child") == 5 ? 0 : 7;
    }

    static void forkHere()
    {
        mf::afterReplacing = nullptr;
        const pid_t child = fork();
        if (child == 0)
            _exit(childOfReplace());
        childStatus = child > 0 ? waitForChild(child, seconds(20)) : -2;
    }

    static const mf::Connection *replacedOne;
    static int childStatus;
};

const mf::Connection *ClientForkWhileReplacing::replacedOne = nullptr;
int ClientForkWhileReplacing::childStatus = -3;

TEST_P(ClientForkWhileReplacing, LeavesTheChildAConnectionOfItsOwn)
{
    const bool oldConnected = GetParam();
    // The courier a kept connection starts may hold ASan's allocator.
    if (oldConnected && !kForkSafeAllocator)
        GTEST_SKIP() << "AddressSanitizer's allocator takes no lock around fork";
    RawPeer peer;
    const uint16_t refusing = refusingPort();
    if (oldConnected) {
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        peer.accept();
    } else {
        ASSERT_EQ(InitEthernet("127.0.0.1", refusing), 0);
    }
    replacedOne = mf::clientSocket;
    mf::afterReplacing = &forkHere;
    EXPECT_EQ(InitEthernet("127.0.0.1", refusing), 0);
    EXPECT_EQ(childStatus, 0) << "5: the child's connection is the replaced one; 6, 7: its calls "
                                 "failed; -1: it hung or died";
}

INSTANTIATE_TEST_SUITE_P(OldConnection, ClientForkWhileReplacing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return std::string(param.param ? "Connected" : "NeverConnected");
                         });

} // namespace
} // namespace mftest
