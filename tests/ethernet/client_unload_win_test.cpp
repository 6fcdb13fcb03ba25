// A host that unloads the DLL after InitEthernet and goes on running: the
// peer sends, the library's own thread still has bytes to deliver. Nothing
// of the library's may have been unmapped under them. The program loads the
// DLL as a host does, by name, from beside itself.
#include "unload_backlog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using namespace std::chrono;

using Init = int32_t(__cdecl *)(const char *, int32_t);
using Write = int32_t(__cdecl *)(const uint8_t *, int32_t);

template <typename Fn>
Fn resolve(HMODULE library, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

TEST(Unload, IncomingDataAndABacklogAfterFreeLibraryHarmNoHost)
{
    mftest::RawPeer peer;
    HMODULE library = LoadLibraryA("MacroFunction.dll");
    ASSERT_NE(library, nullptr);
    const auto init = resolve<Init>(library, "InitEthernet");
    const auto write = resolve<Write>(library, "writeEthernet");
    ASSERT_TRUE(init && write);
    mftest::leaveBacklog(init, write, peer);
    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_NE(GetModuleHandleA("MacroFunction.dll"), nullptr)
        << "the DLL was unloaded while its connection lives";

    ASSERT_TRUE(peer.send(std::string(1 << 16, 'i')));
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(peer.take(mftest::kUnloadBacklog, seconds(30)), mftest::kUnloadBacklog)
        << "the backlog stopped at the unload";
}

} // namespace
