#include "ethernet/client/library_thread.h"

namespace mf {

// Windows delivers no signals to threads: nothing to block.
AllSignalsBlocked::AllSignalsBlocked() : saved_{} {}

AllSignalsBlocked::~AllSignalsBlocked() = default;

} // namespace mf
