#include "MacroFunction.h"
#include "value/text_float_exact.h"

#include <bit>
#include <cstdint>

namespace {

// Digit counts are 8-bit and signed: 258 reads as 2, 128..255 as -128..-1.
constexpr int narrowCount(int32_t count)
{
    return static_cast<int8_t>(static_cast<uint32_t>(count) & 0xFFu);
}

// The value 0..15 of a hexadecimal digit of either case, -1 for anything else.
constexpr int hexDigitValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// What a character contributes to ASCII2HEX: a digit is replaced by its
// value; anything else stays and merges its own code, sign-extended from
// 8 bits (0xB0 gives 0xFFB0).
uint16_t takeHexDigit(uint8_t &c)
{
    const int digit = hexDigitValue(c);
    if (digit < 0)
        return static_cast<uint16_t>(static_cast<int8_t>(c));
    c = static_cast<uint8_t>(digit);
    return static_cast<uint16_t>(digit);
}

// Hosts that read the whole 32-bit result register of ASCII2HEX see the
// 16 bits widened with their sign (0xFFFF as -1), not whatever the shifts
// left above bit 15: the empty asm makes the widened value the one that
// stays in the register.
int16_t widenedInRegister(int16_t value)
{
    int32_t wide = value;
    asm("" : "+r"(wide));
    return static_cast<int16_t>(wide);
}

// digit * 10^place as a 16-bit term; a term that does not fit counts as
// -32768. 10^5 already exceeds 16 bits, so from the sixth place on only a
// zero digit fits.
int32_t decimalTerm(int digit, int place)
{
    constexpr int32_t kPowers[] = {1, 10, 100, 1000, 10000};
    if (digit == 0)
        return 0;
    if (place >= 5)
        return INT16_MIN;
    const int32_t term = digit * kPowers[place];
    return (term < INT16_MIN || term > INT16_MAX) ? INT16_MIN : term;
}

} // namespace

extern "C" {

int16_t ASCII2HEX(uint8_t *text, int32_t count)
{
    if (!text)
        return -1;
    const int n = narrowCount(count);
    if (n > 16)
        return -1;
    // Bits shifted past bit 15 are dropped: only the last four digits stay.
    uint16_t result = 0;
    for (int i = 0; i < n; ++i)
        result = static_cast<uint16_t>((result << 4) | takeHexDigit(text[i]));
    return widenedInRegister(static_cast<int16_t>(result));
}

int32_t ASCII2DEC(uint8_t *text, int32_t count)
{
    if (!text)
        return 0;
    const int n = narrowCount(count);
    int32_t sum = 0;
    for (int place = 0; place < n; ++place) {
        uint8_t &c = text[n - 1 - place];
        c = static_cast<uint8_t>(c - '0');
        sum += decimalTerm(static_cast<int8_t>(c), place);
    }
    return sum;
}

float ASCII2FLOAT(const uint8_t *text, int32_t count)
{
    if (!text || count <= 0)
        return 0.0f;
    const bool negative = text[0] == '-';
    const int32_t start = (negative || text[0] == '+') ? 1 : 0;
    const std::optional<uint32_t> magnitude = mf::decimalFloatBits(text, start, count);
    if (!magnitude)
        return 0.0f;
    return std::bit_cast<float>(*magnitude | (negative ? 0x80000000u : 0u));
}

} // extern "C"
