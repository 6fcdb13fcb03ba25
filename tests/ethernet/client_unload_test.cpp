// A host that unloads the library after InitEthernet and goes on running:
// its event loop turns, the peer sends, the library's own thread still has
// bytes to deliver. Nothing of the library's may have been unmapped under
// them. The program loads the library as a host does, by path.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

using Init = int32_t (*)(const char *, int32_t);
using Write = int32_t (*)(const uint8_t *, int32_t);

// Accepts one connection on 127.0.0.1; takes nothing until told to.
class SlowPeer {
public:
    SlowPeer()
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
    ~SlowPeer()
    {
        close(accepted_);
        close(listener_);
    }
    uint16_t port() const { return port_; }
    void accept() { accepted_ = ::accept(listener_, nullptr, nullptr); }
    bool send(const std::string &bytes) const
    {
        return ::send(accepted_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads until n bytes came or limit passes; the count read.
    size_t take(size_t n, milliseconds limit) const
    {
        const auto deadline = steady_clock::now() + limit;
        size_t got = 0;
        char buffer[1 << 16];
        while (got < n && steady_clock::now() < deadline) {
            pollfd p{accepted_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t r = read(accepted_, buffer, sizeof buffer);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        return got;
    }

private:
    int listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int accepted_ = -1;
    uint16_t port_ = 0;
};

TEST(Unload, IncomingDataAndABacklogAfterDlcloseHarmNoHost)
{
    static int argc = 1;
    static char name[] = "host";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SlowPeer peer;

    void *library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto init = reinterpret_cast<Init>(dlsym(library, "InitEthernet"));
    const auto write = reinterpret_cast<Write>(dlsym(library, "writeEthernet"));
    ASSERT_TRUE(init && write);
    constexpr size_t kBacklog = 8u << 20;
    std::thread macro([&] {
        ASSERT_EQ(init("127.0.0.1", peer.port()), 1);
        peer.accept();
        const std::string bytes(1 << 20, 'b');
        for (size_t sent = 0; sent < kBacklog; sent += bytes.size())
            ASSERT_EQ(write(reinterpret_cast<const uint8_t *>(bytes.data()), 1 << 20), 1 << 20);
    });
    macro.join();
    ASSERT_EQ(dlclose(library), 0);
    void *still = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the library was unmapped while its connection lives";
    if (still)
        dlclose(still);

    ASSERT_TRUE(peer.send(std::string(1 << 16, 'i')));
    QTimer::singleShot(300, &app, SLOT(quit()));
    app.exec();
    EXPECT_EQ(peer.take(kBacklog, seconds(30)), kBacklog) << "the backlog stopped at the unload";
}

} // namespace
