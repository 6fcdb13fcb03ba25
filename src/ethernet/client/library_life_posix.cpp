#include "ethernet/client/library_life.h"

#include <csignal>
#include <dlfcn.h>
#include <pthread.h>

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

void onFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    pthread_atfork(prepare, parent, child);
}

static_assert(sizeof(sigset_t) <= 128, "room for the saved mask");

AllSignalsBlocked::AllSignalsBlocked()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, reinterpret_cast<sigset_t *>(saved_));
}

AllSignalsBlocked::~AllSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t *>(saved_), nullptr);
}

} // namespace mf
