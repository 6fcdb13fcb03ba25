// A host whose macro vocabulary has a DELAY of its own, exported from the
// program (-rdynamic), loads the library by path: the mailbox calls still
// wait their own pauses, not the host's.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

std::atomic<int> hostDelays{0};

} // namespace

// Returns at once, as a host's DELAY that only counts would.
extern "C" __attribute__((visibility("default"))) void DELAY(uint32_t)
{
    ++hostDelays;
}

namespace {

using MailboxCall = int32_t (*)(void *);

TEST(HostDelay, TheMailboxWaitIsTheLibrarysOwn)
{
    void *library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto clear = reinterpret_cast<MailboxCall>(dlsym(library, "ServerClearEthernet"));
    ASSERT_NE(clear, nullptr);
    // Room for the mailbox words; nobody answers them.
    std::vector<uint8_t> record(128 * 1024, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(clear(record.data()), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2010));
    EXPECT_EQ(hostDelays, 0) << "the host's DELAY replaced the library's pause";
}

} // namespace
