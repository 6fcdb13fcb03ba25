// ASCII2HEX: reads no more than its count, rewrites only digits, and gives
// the last four digits' value.
#include "MacroFunction.h"
#include "fuzz_input.h"

namespace {

int hexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds upper case onto lower, so 'A' (0x41) becomes 0x61 and gives 10.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    int32_t count = 0;
    if (!input.take(&count))
        return 0;
    const fuzz::Text original = input.rest();
    fuzz::Text text = original;
    // Just the low byte of count matters, taken as signed: 0x0110 gives 16, while 0x80 gives -128
    // and falls in the nothing-to-read case.
    const int n = static_cast<int8_t>(count & 0xFF);
    // Above 16 nothing may be read, so any text will do.
    if (n > 0 && n <= 16 && static_cast<size_t>(n) > text.size())
        return 0;

    const uint16_t result = static_cast<uint16_t>(ASCII2HEX(text.data(), count));
    if (n > 16 || n <= 0) {
        fuzz::require(result == (n > 16 ? 0xFFFF : 0));
        fuzz::require(text == original);
        return 0;
    }
    uint32_t expected = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int digit = hexValue(original[i]);
        if (i >= static_cast<size_t>(n) || digit < 0) {
            fuzz::require(text[i] == original[i]);
        } else {
            fuzz::require(text[i] == digit);
        }
        if (i < static_cast<size_t>(n)) {
            // A character that is no hex digit is merged whole and sign-extended, so its upper
            // bits spill into earlier digits: "1G" gives 0x10 | 0x47 = 0x57, and a byte of 0x80 or
            // more sets every higher bit.
            const int32_t merged = digit >= 0 ? digit : static_cast<int8_t>(original[i]);
            expected = (expected << 4) | static_cast<uint32_t>(merged);
        }
    }
    fuzz::require(result == (expected & 0xFFFFu));
    return 0;
}
