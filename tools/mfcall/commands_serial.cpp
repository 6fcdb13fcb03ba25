#include "args.h"

namespace mfcall {

std::span<const Command> serialCommands() { return {}; }

} // namespace mfcall
