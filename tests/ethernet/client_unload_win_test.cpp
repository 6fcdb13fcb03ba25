// A host that unloads the DLL after InitEthernet and goes on running: the
// peer sends, the library's own thread still has bytes to deliver. Nothing
// of the library's may have been unmapped under them. The program loads the
// DLL as a host does, by name, from beside itself.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

using Init = int32_t(__cdecl *)(const char *, int32_t);
using Write = int32_t(__cdecl *)(const uint8_t *, int32_t);

// Accepts one connection on 127.0.0.1; takes nothing until told to.
class SlowPeer {
public:
    SlowPeer()
    {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr *>(&address), size);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SlowPeer()
    {
        closesocket(accepted_);
        closesocket(listener_);
    }
    uint16_t port() const { return port_; }
    void accept() { accepted_ = ::accept(listener_, nullptr, nullptr); }
    bool send(const std::string &bytes) const
    {
        return ::send(accepted_, bytes.data(), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }
    // Reads until n bytes came or limit passes; the count read.
    size_t take(size_t n, milliseconds limit) const
    {
        const auto deadline = steady_clock::now() + limit;
        size_t got = 0;
        static char buffer[1 << 16];
        while (got < n && steady_clock::now() < deadline) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(accepted_, &readable);
            timeval slice{0, 20000};
            if (select(0, &readable, nullptr, nullptr, &slice) <= 0)
                continue;
            const int r = recv(accepted_, buffer, sizeof buffer, 0);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        return got;
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET accepted_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};

template <typename Fn>
Fn resolve(HMODULE library, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

TEST(Unload, IncomingDataAndABacklogAfterFreeLibraryHarmNoHost)
{
    SlowPeer peer;
    HMODULE library = LoadLibraryA("MacroFunction.dll");
    ASSERT_NE(library, nullptr);
    const auto init = resolve<Init>(library, "InitEthernet");
    const auto write = resolve<Write>(library, "writeEthernet");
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
    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_NE(GetModuleHandleA("MacroFunction.dll"), nullptr)
        << "the DLL was unloaded while its connection lives";

    ASSERT_TRUE(peer.send(std::string(1 << 16, 'i')));
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(peer.take(kBacklog, seconds(30)), kBacklog) << "the backlog stopped at the unload";
}

} // namespace
