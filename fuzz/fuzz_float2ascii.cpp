// FLOAT2ASCII: stays within 48 bytes and, for a finite value, writes it
// with exactly six decimals, rounded.
#include "MacroFunction.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// -?[0-9]+\.[0-9]{6}
bool fixedSixDecimals(const char *text, size_t length)
{
    // Reading text[0] is valid even at length 0, since the terminator is there.
    size_t i = text[0] == '-' ? 1 : 0;
    const size_t firstDigit = i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    // Seven is the point plus six decimals: in "-0.500000" the digits stop at 2, and 2 + 7 is the
    // length 9. Testing the length first also keeps text[i] inside the text.
    if (i == firstDigit || i + 7 != length || text[i] != '.')
        return false;
    for (++i; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    float value = 0;
    if (!input.take(&value))
        return 0;
    fuzz::GuardedOutput out(48);
    const int32_t result = FLOAT2ASCII(out.data(), value);
    const size_t length = out.checkedLength();
    fuzz::require(result >= 0 && static_cast<size_t>(result) == length);
    if (!std::isfinite(value)) {
        char expected[48];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
        fuzz::require(std::strcmp(out.text(), expected) == 0);
        return 0;
    }
    // The longest finite text is a sign, 39 digits, the point and six decimals, 47 characters,
    // which with the terminator fills the room of 48.
    fuzz::require(length <= 47 && fixedSixDecimals(out.text(), length));
    // Six decimals, rounded: within half a millionth of the exact value.
    const double parsed = std::strtod(out.text(), nullptr);
    const double exact = static_cast<double>(value);
    // The relative part allows for double rounding in strtod, which outgrows 5e-7 for large
    // values: at 1e10 it adds 1e-5.
    fuzz::require(std::fabs(parsed - exact) <= 5e-7 + std::fabs(exact) * 1e-15);
    return 0;
}
