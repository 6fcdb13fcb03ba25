#include "ethernet/client/fork_hooks.h"

namespace mf {

void onFork(void (*)(), void (*)(), void (*)()) {}

} // namespace mf
