// Under Wine the first window of a process brings up the desktop, which takes
// 50 to 170 ms while other programs start beside it. A Qt event dispatcher
// creates its window at the first socket of a thread, inside InitEthernet's
// 100 ms for the connection: a test program that times connections has its
// first window made before the tests begin.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

class FirstWindow : public ::testing::Environment {
public:
    void SetUp() override
    {
        const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                            nullptr, nullptr, nullptr);
        if (window)
            DestroyWindow(window);
    }
};

[[maybe_unused]] ::testing::Environment *const g_firstWindow =
    ::testing::AddGlobalTestEnvironment(new FirstWindow);

} // namespace
