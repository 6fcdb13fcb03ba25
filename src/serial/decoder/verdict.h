// Which C++ conventions a Qt 4 QtCore DLL was built with, from the machine
// code of seven of its member functions: where four take `this`, and what
// the returns of three with stack arguments pop. The serial exports call the
// host's ports with the conventions found, and with none when it cannot tell.
#ifndef MFABI_VERDICT_H
#define MFABI_VERDICT_H

#include "pe_image.h"

#include <string>
#include <vector>

namespace mfabi {

enum class Convention {
    Gcc47AndLater = 0, // thiscall: this in %ecx, the callee pops its arguments
    BeforeGcc47 = 1,   // this is the first stack argument, the caller pops
    CannotTell = 2,
};

struct Verdict {
    Convention convention = Convention::CannotTell;
    std::string reason;                // why it cannot tell
    std::vector<std::string> evidence; // one line per function read
};

Verdict judge(const PeImage &image);

} // namespace mfabi

#endif
