#include "ethernet/client/library_life.h"

#include <windows.h>

namespace mf {

// The pin flag keeps the module loaded whatever FreeLibrary calls follow.
void pinLibrary()
{
    static volatile LONG pinned = 0;
    if (InterlockedExchange(&pinned, 1) != 0)
        return;
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(&pinLibrary), &self);
}

// There is no fork on Windows.
void onFork(void (*)(), void (*)(), void (*)()) {}

// Windows delivers no signals to threads: nothing to block.
AllSignalsBlocked::AllSignalsBlocked() : saved_{} {}

AllSignalsBlocked::~AllSignalsBlocked() = default;

} // namespace mf
