// DEC2ASCII: stays within 33 bytes for every width and writes the low word
// in decimal, aligned in a field of at most 32 characters.
#include "MacroFunction.h"
#include "fuzz_input.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    int32_t value = 0;
    int32_t width = 0;
    if (!input.take(&value) || !input.take(&width))
        return 0;
    fuzz::GuardedOutput out(33);
    DEC2ASCII(out.data(), value, width);
    const size_t length = out.checkedLength();

    const uint32_t word = static_cast<uint32_t>(value) & 0xFFFFu;
    const std::string digits = std::to_string(word);
    const int32_t field = std::clamp(width, -32, 32);
    const size_t padded = static_cast<size_t>(field < 0 ? -field : field);
    fuzz::require(length == std::max(padded, digits.size()));
    const std::string text(out.text(), length);
    const std::string fill(length - digits.size(), ' ');
    fuzz::require(text == (field < 0 ? digits + fill : fill + digits));
    return 0;
}
