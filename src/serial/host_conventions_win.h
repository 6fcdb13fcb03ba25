// Private to the library: the C++ conventions of the host's Qt 4, judged
// once per process, before the first call on a port, from the machine code
// of the QtCore4.dll the library's imports bound to and of the first port's
// own bytesAvailable().
#ifndef MF_SERIAL_HOST_CONVENTIONS_WIN_H
#define MF_SERIAL_HOST_CONVENTIONS_WIN_H

#include "serial/decoder/convention.h"
#include "serial/decoder/verdict.h"

#include <span>

namespace mf::serial {

using decoder::Convention;

// A function of QtCore4.dll that the library calls, as its import resolved.
struct ImportedFunction {
    const char *symbol;
    const void *address;
};

// The process as it stands: the Qt core the calls in `called` resolved
// into, every Qt core loaded, and the module and code of the port
// (portCode: what its bytesAvailable() slot points at, or null before any
// port is known). CannotTell with a reason unless all of it agrees.
decoder::Verdict judgeProcess(const void *portCode, std::span<const ImportedFunction> called);

// The conventions every port is called in: the first call's judgement,
// kept for the life of the process.
Convention portConventions(const void *portCode, std::span<const ImportedFunction> called);

} // namespace mf::serial

#endif
