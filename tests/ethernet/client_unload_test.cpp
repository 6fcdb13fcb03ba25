// A host that unloads the library after InitEthernet and goes on running:
// its event loop turns, the peer sends, the library's own thread still has
// bytes to deliver. Nothing of the library's may have been unmapped under
// them. The program loads the library as a host does, by path.
#include "unload_backlog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <string>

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
    mftest::leaveBacklog(init, write, peer);
    ASSERT_EQ(dlclose(library), 0);
    void *still = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "the library was unmapped while its connection lives";
    if (still)
        dlclose(still);

    ASSERT_TRUE(peer.send(std::string(1 << 16, 'i')));
    QTimer::singleShot(300, &app, SLOT(quit()));
    app.exec();
    EXPECT_EQ(peer.take(mftest::kUnloadBacklog, seconds(30)), mftest::kUnloadBacklog)
        << "the backlog stopped at the unload";
}

} // namespace
