#include "args.h"

namespace mfcall {

std::span<const Command> ethernetCommands() { return {}; }

} // namespace mfcall
