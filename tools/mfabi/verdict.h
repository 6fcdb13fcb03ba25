// Which C++ conventions a Qt 4 QtCore DLL was built with, from three of its
// member functions, and so which MacroFunction bundle its host needs.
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

// The bundle's file name for a convention, e.g.
// MacroFunction-1.0.0-win32-gcc4.7-and-later.zip.
std::string bundleName(Convention convention, const std::string &version);

} // namespace mfabi

#endif
