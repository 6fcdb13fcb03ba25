// ASCII2DEC: reads no more than its count, rewrites each character to its
// code minus 48, and sums the terms as the double-precision rule gives them.
#include "MacroFunction.h"
#include "fuzz_input.h"

#include <cmath>

namespace {

// digit * 10^place formed with pow and cut toward zero to 16 bits; a term
// that does not fit counts as -32768.
int32_t powTerm(int8_t digit, int place)
{
    const double term = std::trunc(digit * std::pow(10.0, place));
    return (term < -32768.0 || term > 32767.0) ? -32768 : static_cast<int32_t>(term);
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
    const int n = static_cast<int8_t>(count & 0xFF);
    if (n > 0 && static_cast<size_t>(n) > text.size())
        return 0;

    const int32_t result = ASCII2DEC(text.data(), count);
    int32_t expected = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (n <= 0 || i >= static_cast<size_t>(n)) {
            fuzz::require(text[i] == original[i]);
            continue;
        }
        const uint8_t stored = static_cast<uint8_t>(original[i] - 48);
        fuzz::require(text[i] == stored);
        expected += powTerm(static_cast<int8_t>(stored), n - 1 - static_cast<int>(i));
    }
    fuzz::require(result == expected);
    return 0;
}
