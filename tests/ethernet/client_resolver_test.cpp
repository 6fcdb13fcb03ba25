// A name server that never answers. The case runs itself again inside a
// network and mount namespace of its own, where loopback is the only
// network, /etc/resolv.conf names 127.0.0.1 and a UDP socket there takes
// the queries and answers none: nothing leaves this machine.
#include "client_support.h"
#include "loopback_peer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace mftest {
namespace {

using namespace std::chrono;

constexpr char kInside[] = "MF_SILENT_RESOLVER_INSIDE";
constexpr char kCase[] = "SilentResolver.InitEthernetByNameKeepsItsWaitAndLeavesNothingRunning";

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
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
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

void runInside()
{
    SilentNameServer server;
    ASSERT_TRUE(server.bound());
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        const int threadsBefore = threadCount();
        for (int i = 0; i < 10; ++i) {
            const auto start = steady_clock::now();
            EXPECT_EQ(InitEthernet("no-such-host.invalid", peer.port()), 0);
            const auto waited = steady_clock::now() - start;
            EXPECT_GE(waited, milliseconds(99));
            // The resolver gives up after 2 s at the soonest.
            EXPECT_LT(waited, seconds(1)) << "InitEthernet waits for the resolver";
        }
        // The names in /etc/hosts and numeric addresses need no name server.
        ASSERT_EQ(InitEthernet("localhost", peer.port()), 1);
        EXPECT_EQ(write("ok"), 2);
        EXPECT_EQ(readBytes(2), QByteArray("ok"));
        // Every lookup's thread ends once the resolver has given up.
        const auto deadline = steady_clock::now() + seconds(30);
        while (threadCount() > threadsBefore && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(20));
        EXPECT_LE(threadCount(), threadsBefore);
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0); // lets the peer finish
    });
}

TEST_F(SilentResolver, InitEthernetByNameKeepsItsWaitAndLeavesNothingRunning)
{
    if (std::getenv(kInside)) {
        runInside();
        return;
    }
    if (shell("unshare --mount --net true >/dev/null 2>&1") != 0 ||
        shell("command -v ip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no network and mount namespaces here (unshare --mount --net, ip)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resolv = dir.filePath("resolv.conf"), hosts = dir.filePath("nsswitch.conf");
    ASSERT_TRUE(writeFile(resolv, "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n"));
    ASSERT_TRUE(writeFile(hosts, "hosts: files dns\n"));
    const std::string command =
        std::string("unshare --mount --net sh -c 'ip link set lo up && ") +
        "mount --bind " + resolv.toStdString() + " /etc/resolv.conf && " +
        "mount --bind " + hosts.toStdString() + " /etc/nsswitch.conf && " + kInside +
        "=1 exec " + std::filesystem::read_symlink("/proc/self/exe").string() +
        " --gtest_filter=" + kCase + "'";
    const int status = shell(command);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed inside the namespace; see above";
}

} // namespace
} // namespace mftest
