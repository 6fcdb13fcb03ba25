// HEX2ASCII: stays within 5 bytes and writes the low word in lower-case
// hexadecimal.
#include "MacroFunction.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    int32_t value = 0;
    if (!input.take(&value))
        return 0;
    fuzz::GuardedOutput out(5);
    const int32_t result = HEX2ASCII(out.data(), value);
    const size_t length = out.checkedLength();
    // At least one digit is required, so zero must still give a text.
    fuzz::require(result >= 1 && result <= 4 && static_cast<size_t>(result) == length);
    for (size_t i = 0; i < length; ++i) {
        const char c = out.text()[i];
        // Checked before parsing because strtoul would also accept leading spaces, a sign, a 0x
        // prefix and upper-case digits.
        fuzz::require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    }
    const unsigned long parsed = std::strtoul(out.text(), nullptr, 16);
    // The upper half is ignored: -1 must read back as 0xFFFF.
    fuzz::require(parsed == (static_cast<uint32_t>(value) & 0xFFFFu));
    return 0;
}
