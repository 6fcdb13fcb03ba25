#include "ethernet/client/fork_hooks.h"

#include <pthread.h>

namespace mf {

void onFork(void (*prepare)(), void (*parent)(), void (*child)())
{
    pthread_atfork(prepare, parent, child);
}

} // namespace mf
