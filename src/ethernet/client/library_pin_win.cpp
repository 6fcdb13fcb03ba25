#include "ethernet/client/library_pin.h"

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

} // namespace mf
