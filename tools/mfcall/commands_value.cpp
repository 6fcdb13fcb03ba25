#include "args.h"

namespace mfcall {

std::span<const Command> valueCommands() { return {}; }

} // namespace mfcall
