#include "ethernet/client/library_pin.h"

#include <dlfcn.h>

#include <mutex>

namespace mf {

// RTLD_NOLOAD finds the library already loaded, RTLD_NODELETE keeps it
// mapped through every later dlclose. In a program that holds this code
// itself there is nothing to find and nothing to pin.
void pinLibrary()
{
    static std::once_flag pinned;
    std::call_once(pinned, [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&pinLibrary), &info) == 0 || !info.dli_fname)
            return;
        (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

} // namespace mf
