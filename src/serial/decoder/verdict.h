// Which C++ conventions a Qt 4 QtCore DLL was built with, from the machine
// code of seven of its member functions: where four take `this`, and what
// the returns of three with stack arguments pop. The serial exports call the
// host's ports with the conventions found, and with none when it cannot tell.
#ifndef MF_SERIAL_DECODER_VERDICT_H
#define MF_SERIAL_DECODER_VERDICT_H

#include "serial/decoder/convention.h"
#include "serial/decoder/pe_image.h"

#include <string>
#include <string_view>
#include <vector>

namespace mf::decoder {

struct Verdict {
    Convention convention = Convention::CannotTell;
    std::string reason;                // why it cannot tell
    std::vector<std::string> evidence; // one line per function read
};

Verdict judge(const PeImage &image);

// Whether a DLL's name is that of a Qt 4 core: QtCore4.dll, the debug
// build's QtCored4.dll, or a build's with an infix.
bool isQt4CoreName(std::string_view dllName);

// The Qt core MacroFunction.dll imports: next to any other one alone it
// does not load, and with this one found as well the process holds two.
inline constexpr std::string_view kImportedQtCore = "QtCore4.dll";
bool isImportedQtCore(std::string_view dllName);

} // namespace mf::decoder

#endif
