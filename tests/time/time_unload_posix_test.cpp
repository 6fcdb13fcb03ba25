#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace {

using GetTimeCall = void (*)(uint32_t, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *,
                             int32_t *);
using MakeTimeCall = uint32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// Threads that called the time functions, some of them ended and some
// still running, keep nothing of the library's: it unloads at dlclose, and
// the running threads end afterwards without calling into it.
TEST(TimeUnload, ThreadsThatCalledTheTimeFunctionsLetTheLibraryUnload)
{
    void *library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto getTime = reinterpret_cast<GetTimeCall>(dlsym(library, "GetTime"));
    const auto makeTime = reinterpret_cast<MakeTimeCall>(dlsym(library, "MakeTime"));
    ASSERT_TRUE(getTime && makeTime);
    const auto call = [&] {
        int32_t f[6];
        getTime(1719835200u, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        EXPECT_EQ(makeTime(f[0], f[1], f[2], f[3], f[4], f[5]), 1719835200u);
    };
    for (int t = 0; t < 4; ++t)
        std::thread(call).join();
    std::latch called(4);
    std::promise<void> unloaded;
    const std::shared_future<void> gone = unloaded.get_future().share();
    std::vector<std::thread> running;
    for (int t = 0; t < 4; ++t)
        running.emplace_back([&] {
            call();
            called.count_down();
            gone.wait();
        });
    called.wait();
    EXPECT_EQ(dlclose(library), 0);
    EXPECT_EQ(dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library is still loaded";
    unloaded.set_value();
    for (std::thread &thread : running)
        thread.join();
}

} // namespace
