// Private to the library and its tools: the two C++ conventions of MinGW's
// Qt 4 builds, named once from the decoder's reading of machine code to the
// calls on a host's ports.
#ifndef MF_SERIAL_DECODER_CONVENTION_H
#define MF_SERIAL_DECODER_CONVENTION_H

#include <cstdint>

namespace mf::decoder {

// The values are mfabi's exit statuses.
enum class Convention : uint8_t {
    Gcc47AndLater = 0, // thiscall: this in %ecx, the callee pops its arguments
    BeforeGcc47 = 1,   // this the first stack argument, the caller pops
    CannotTell = 2,    // evidence missing or conflicting: no port is called
};

} // namespace mf::decoder

#endif
