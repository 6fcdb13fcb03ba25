// A name server that never answers. Each case runs itself again inside a
// network and mount namespace of its own, where loopback is the only
// network, /etc/resolv.conf names 127.0.0.1 and a UDP socket there takes
// the queries and answers none: nothing leaves this machine. Also a lookup
// whose thread cannot be made.
#include "client_support.h"
#include "loopback_peer.h"
#include "raw_peer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace mftest {
namespace {

using namespace std::chrono;

constexpr char kInside[] = "MF_SILENT_RESOLVER_INSIDE";
// Lookup threads the library keeps alive at most.
constexpr int kMaxLookups = 4;
// Signals sent to the host while the library's threads run.
constexpr int kSignals = 200;

int shell(const std::string &command) { return std::system(command.c_str()); }

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The process's threads, as the kernel counts them.
int threadCount()
{
    int n = 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *entry = readdir(tasks))
            n += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return n;
}

// Bound to 127.0.0.1:53 and never read: every query goes unanswered, none
// is refused.
class SilentNameServer {
public:
    SilentNameServer()
    {
        uint16_t port = 53;
        bound_ = bindLoopback(fd_, port);
    }
    ~SilentNameServer() { close(fd_); }
    SilentNameServer(const SilentNameServer &) = delete;
    SilentNameServer &operator=(const SilentNameServer &) = delete;
    bool bound() const { return bound_; }

private:
    int fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    bool bound_ = false;
};

class SilentResolver : public AsHost {};

// Each call keeps its 100 ms, however long the resolver would take.
void expectUnresolvedWithinTheWait(uint16_t port, int calls, int threadsAllowed)
{
    for (int i = 0; i < calls; ++i) {
        const auto start = steady_clock::now();
        EXPECT_EQ(InitEthernet("no-such-host.invalid", port), 0);
        const auto waited = steady_clock::now() - start;
        EXPECT_GE(waited, milliseconds(99));
        // The resolver gives up after 2 s at the soonest.
        EXPECT_LT(waited, seconds(1)) << "InitEthernet waits for the resolver";
        EXPECT_LE(threadCount(), threadsAllowed) << "a thread for every lookup";
    }
}

// The resolver gives up after 2 s: every lookup's thread ends by itself, and
// then the names in /etc/hosts connect again.
void quickResolverInside()
{
    SilentNameServer server;
    ASSERT_TRUE(server.bound());
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        const int threadsBefore = threadCount();
        expectUnresolvedWithinTheWait(peer.port(), 10, threadsBefore + kMaxLookups);
        const auto deadline = steady_clock::now() + seconds(30);
        while (threadCount() > threadsBefore && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(20));
        EXPECT_LE(threadCount(), threadsBefore);
        ASSERT_EQ(InitEthernet("localhost", peer.port()), 1);
        EXPECT_EQ(write("ok"), 2);
        EXPECT_EQ(readBytes(2), QByteArray("ok"));
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0); // lets the peer finish
    });
}

// The resolver would hold each lookup for minutes: no more than a few
// threads wait for it, and numeric addresses, which need none, connect.
void slowResolverInside()
{
    SilentNameServer server;
    ASSERT_TRUE(server.bound());
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        const int threadsBefore = threadCount();
        expectUnresolvedWithinTheWait(peer.port(), 20, threadsBefore + kMaxLookups);
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        EXPECT_EQ(write("ok"), 2);
        EXPECT_EQ(readBytes(2), QByteArray("ok"));
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    });
}

// The running case as --gtest_filter names it, for running it again in a
// process of its own.
std::string runningCase()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Runs the running case again inside the namespace, with options for the
// resolver; inside, the program calls inside instead.
void runInNamespace(const char *options, void (*inside)())
{
    if (std::getenv(kInside)) {
        inside();
        return;
    }
    if (shell("unshare --mount --net true >/dev/null 2>&1") != 0 ||
        shell("command -v ip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network and mount namespaces here (unshare --mount --net, ip)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resolv = dir.filePath("resolv.conf"), hosts = dir.filePath("nsswitch.conf");
    ASSERT_TRUE(writeFile(resolv, QByteArray("nameserver 127.0.0.1\noptions ") + options + "\n"));
    ASSERT_TRUE(writeFile(hosts, "hosts: files dns\n"));
    const std::string command =
        std::string("unshare --mount --net sh -c 'ip link set lo up && ") +
        "mount --bind " + resolv.toStdString() + " /etc/resolv.conf && " +
        "mount --bind " + hosts.toStdString() + " /etc/nsswitch.conf && " + kInside +
        "=1 exec " + std::filesystem::read_symlink("/proc/self/exe").string() +
        " --gtest_filter=" + runningCase() + "'";
    const int status = shell(command);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed inside the namespace; see above";
}

TEST_F(SilentResolver, InitEthernetByNameKeepsItsWaitAndLeavesNothingRunning)
{
    runInNamespace("timeout:2 attempts:1", quickResolverInside);
}

TEST_F(SilentResolver, AResolverThatTakesMinutesHoldsOnlyAFewThreads)
{
    runInNamespace("timeout:30 attempts:5", slowResolverInside);
}

std::atomic<int> g_takenByAHandler{0};

void countStolen(int) { ++g_takenByAHandler; }

// The host's SIGUSR1 is blocked in all its threads and taken by sigwait in
// one of them; the library's threads, started while the calling thread
// still took it, block it too.
void signalsWhileLibraryThreadsRunInside()
{
    SilentNameServer server;
    ASSERT_TRUE(server.bound());
    struct sigaction handler{};
    handler.sa_handler = countStolen;
    ASSERT_EQ(sigaction(SIGUSR1, &handler, nullptr), 0);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr), 0);
    RawPeer deaf;
    // The courier, with a backlog to send, and a lookup that stays under way.
    ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
    deaf.accept();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(write(QByteArray(1 << 20, 's')), 1 << 20);
    EXPECT_EQ(InitEthernet("no-such-host.invalid", 1), 0);

    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
    std::atomic<int> waited{0};
    std::thread signalThread([&] {
        for (int i = 0, got = 0; i < kSignals; ++i)
            if (sigwait(&usr1, &got) == 0)
                ++waited;
    });
    for (int i = 0; i < kSignals; ++i) {
        // One at a time: a second one pending would merge with the first.
        ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
        const auto deadline = steady_clock::now() + seconds(10);
        while (waited + g_takenByAHandler <= i && steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    EXPECT_EQ(g_takenByAHandler, 0) << "signals taken by the library's threads";
    // Lets a signal thread still waiting go.
    while (waited + g_takenByAHandler < kSignals && kill(getpid(), SIGUSR1) == 0)
        std::this_thread::sleep_for(milliseconds(1));
    signalThread.join();
    EXPECT_EQ(waited, kSignals - g_takenByAHandler);
}

TEST_F(SilentResolver, TheLibrarysThreadsTakeNoneOfTheHostsSignals)
{
    runInNamespace("timeout:30 attempts:5", signalsWhileLibraryThreadsRunInside);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr char kNoThreads[] = "MF_NO_THREADS_INSIDE";

// The address space limited to what is mapped now and extra bytes: room
// for that many bytes held, none for a thread's stack of 8 MiB.
bool limitAddressSpaceToWhatIsUsed(rlim_t extra = 2u << 20)
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{room + extra, RLIM_INFINITY};
    return pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

// The address space left over holds no thread's stack, nor 15 MiB of bytes
// to keep. The calls run on the main thread: a thread of its own would have
// a malloc arena whose reserve the limit does not cover.
void withoutRoomForThreadsInside()
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    // Within the library's bound, beyond the room left.
    const QByteArray large(15 << 20, 'x');
    // Large blocks from the system each time, none kept in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    ASSERT_TRUE(limitAddressSpaceToWhatIsUsed());
    EXPECT_EQ(InitEthernet("localhost", peer.port()), 0);
    // No room for a write's rest either: the write says so and sends nothing.
    ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
    EXPECT_EQ(write(large), 0);
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &none), 0);
    EXPECT_EQ(write("ok"), 2);
    EXPECT_EQ(readBytes(2), QByteArray("ok")) << "bytes of the failed write were sent";
    EXPECT_EQ(CountsEthernet(), 0);
    EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
}

// Runs the running case again in a process of its own, which calls inside
// instead.
void runWithoutRoomForThreads(void (*inside)())
{
    if (std::getenv(kNoThreads)) {
        inside();
        return;
    }
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer's runtime needs more address space than is left";
    // Threads' stacks of 8 MiB, whatever the limit here.
    const std::string command = std::string("ulimit -s 8192 && ") + kNoThreads + "=1 " +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                " --gtest_filter=" + runningCase();
    const int status = shell(command);
    ASSERT_TRUE(WIFEXITED(status)) << "the host ended on a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed in its own process; see above";
}

// A lookup that finds no thread is a name that does not resolve, and a
// write that finds no memory for its rest is refused: neither ends the
// host.
TEST_F(SilentResolver, ALookupWhoseThreadCannotBeMadeGivesZero)
{
    runWithoutRoomForThreads(withoutRoomForThreadsInside);
}

// No courier can be made: the replaced connection gets what the system
// takes at once and then a reset, never an end that looks complete.
void unfinishedStreamInside()
{
    RawPeer deaf;
    ASSERT_EQ(InitEthernet("127.0.0.1", deaf.port()), 1);
    deaf.accept();
    const QByteArray chunk(64 * 1024, 'u');
    const uint16_t refusing = refusingPort();
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    ASSERT_TRUE(limitAddressSpaceToWhatIsUsed(6u << 20));
    // Until the room left is used up: more than the system's buffers hold.
    size_t accepted = 0;
    while (accepted < 16u << 20 && write(chunk) == chunk.size())
        accepted += static_cast<size_t>(chunk.size());
    EXPECT_EQ(InitEthernet("127.0.0.1", refusing), 0);
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &none), 0);
    bool ended = true;
    const std::string got = deaf.readToEnd(seconds(10), ended);
    ASSERT_LT(got.size(), accepted) << "the system took every byte at once: nothing was left";
    EXPECT_FALSE(ended) << "the peer saw a plain end after " << got.size() << " of " << accepted;
}

TEST_F(SilentResolver, AStreamNoCourierCanFinishEndsWithAReset)
{
    runWithoutRoomForThreads(unfinishedStreamInside);
}

} // namespace
} // namespace mftest
