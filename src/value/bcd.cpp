#include "MacroFunction.h"

namespace {

constexpr uint32_t lowWord(int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; }

} // namespace

extern "C" {

// Digits 10..15 are not rejected: they count with their own value.
int32_t BCD2BIN(int32_t value)
{
    const uint32_t w = lowWord(value);
    const uint32_t sum = 1000u * ((w >> 12) & 0xFu) + 100u * ((w >> 8) & 0xFu) +
                         10u * ((w >> 4) & 0xFu) + (w & 0xFu);
    return static_cast<int32_t>(sum);
}

// Decimal digits of a negative number carry its sign, so the whole BCD
// pattern comes out negated: -1234 gives -0x1234.
int32_t BIN2BCD(int32_t value)
{
    int32_t b = static_cast<int16_t>(lowWord(value));
    if (b == INT16_MIN)
        return -1;
    int32_t sum = 0;
    for (int32_t place = 1; b != 0; place *= 16) {
        sum += (b % 10) * place;
        b /= 10;
    }
    return sum;
}

} // extern "C"
