// A host that unloads the library after InitEthernet and goes on running:
// its event loop turns, the peer sends, the library's own thread still has
// bytes to deliver. Nothing of the library's may have been unmapped under
// them. The program loads the library as a host does, by path.
#include "raw_peer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

using Init = int32_t (*)(const char *, int32_t);
using Write = int32_t (*)(const uint8_t *, int32_t);

TEST(Unload, IncomingDataAndABacklogAfterDlcloseHarmNoHost)
{
    static int argc = 1;
    static char name[] = "host";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    mftest::RawPeer peer;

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
