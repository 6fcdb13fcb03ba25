// Private to the library: the C++ conventions of the host's Qt 4, decided
// once per process, before the first call on a port, from the machine code
// of the loaded QtCore4.dll and of the first port's own bytesAvailable().
#ifndef MF_SERIAL_HOST_CONVENTIONS_WIN_H
#define MF_SERIAL_HOST_CONVENTIONS_WIN_H

#include <cstdint>
#include <span>

namespace mf::serial {

enum class HostConventions : uint8_t {
    Undecided,
    Thiscall,   // MinGW GCC 4.7 and later: this in %ecx, the callee pops
    ThisOnStack, // MinGW before GCC 4.7: this the first stack argument, the caller pops
    CannotTell, // evidence missing or conflicting: no port is called
};

// A function of QtCore4.dll that the library calls, as its import resolved.
struct ImportedFunction {
    const char *symbol;
    const void *address;
};

// Decides at the first call and answers from that decision ever after.
// portCode: the code the port's bytesAvailable() slot points at; called:
// every QtCore4.dll function the library calls on ports.
HostConventions hostConventions(const void *portCode, std::span<const ImportedFunction> called);

} // namespace mf::serial

#endif
