#include "ethernet/client/library_thread.h"

#include <csignal>
#include <pthread.h>

namespace mf {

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
