#include "args.h"

namespace mfcall {

std::span<const Command> mailboxCommands() { return {}; }

} // namespace mfcall
