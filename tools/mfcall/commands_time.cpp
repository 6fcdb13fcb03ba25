#include "args.h"

namespace mfcall {

std::span<const Command> timeCommands() { return {}; }

} // namespace mfcall
