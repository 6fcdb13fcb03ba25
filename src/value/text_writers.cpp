#include "MacroFunction.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

// The writers compose their text on the stack, digit by digit: printf's
// "%x", "%<width>d" and "%f" texts without a format string parsed per call.
// "%f" of a float is exact here: the float's value times 10^6, rounded to
// the nearest integer, ties to even (the C library's rounding in its
// default mode), then split at the point. The point never depends on the
// locale.
namespace {

// Fields wider than 32 characters would not fit the decimal room.
constexpr int32_t kWidestField = 32;

constexpr uint32_t lowWord(int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; }

// Writes the decimal digits of value at out; returns how many.
size_t putDecimal(char *out, uint64_t value)
{
    char reversed[20];
    size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

// A 128-bit unsigned integer in four 32-bit words, low word first: the
// integer part of the largest floats (below 2^128).
struct Wide {
    uint32_t word[4];
};

// Divides by 10^9 in place; returns the remainder.
uint32_t divideByBillion(Wide &w)
{
    uint64_t rest = 0;
    for (int i = 3; i >= 0; --i) {
        const uint64_t part = (rest << 32) | w.word[i];
        w.word[i] = static_cast<uint32_t>(part / 1000000000u);
        rest = part % 1000000000u;
    }
    return static_cast<uint32_t>(rest);
}

bool isZero(const Wide &w) { return (w.word[0] | w.word[1] | w.word[2] | w.word[3]) == 0; }

// The decimal digits of mantissa * 2^shift (shift 0..104); returns how many.
size_t putShiftedDecimal(char *out, uint32_t mantissa, int shift)
{
    Wide w{};
    const int word = shift / 32;
    const int bit = shift % 32;
    const uint64_t shifted = uint64_t{mantissa} << bit;
    w.word[word] = static_cast<uint32_t>(shifted);
    if (word + 1 < 4)
        w.word[word + 1] = static_cast<uint32_t>(shifted >> 32);
    // Groups of nine digits, lowest first, the highest without its zeros.
    uint32_t groups[5];
    int n = 0;
    do
        groups[n++] = divideByBillion(w);
    while (!isZero(w));
    size_t length = putDecimal(out, groups[n - 1]);
    for (int i = n - 2; i >= 0; --i) {
        char digits[9];
        uint32_t g = groups[i];
        for (int k = 8; k >= 0; --k, g /= 10)
            digits[k] = static_cast<char>('0' + g % 10);
        std::memcpy(out + length, digits, 9);
        length += 9;
    }
    return length;
}

// A finite float's value times 10^6 for a value below 2^24 (a negative
// binary exponent), rounded to the nearest integer, ties to even.
uint64_t millionthsOf(uint32_t mantissa, int fractionBits)
{
    const uint64_t scaled = uint64_t{mantissa} * 1000000u; // below 2^44
    if (fractionBits >= 64)
        return 0; // below a half
    const uint64_t whole = scaled >> fractionBits;
    const uint64_t rest = scaled & ((uint64_t{1} << fractionBits) - 1);
    const uint64_t half = uint64_t{1} << (fractionBits - 1);
    return whole + ((rest > half || (rest == half && (whole & 1u))) ? 1 : 0);
}

size_t putFinite(char *out, float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    size_t length = 0;
    if (bits >> 31)
        out[length++] = '-';
    const int biased = static_cast<int>((bits >> 23) & 0xFFu);
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (biased != 0)
        mantissa |= 0x800000u;
    // value = mantissa * 2^exponent
    const int exponent = (biased == 0 ? 1 : biased) - 150;
    if (exponent >= 0) {
        length += putShiftedDecimal(out + length, mantissa, exponent);
        std::memcpy(out + length, ".000000", 7);
        return length + 7;
    }
    const uint64_t millionths = millionthsOf(mantissa, -exponent);
    length += putDecimal(out + length, millionths / 1000000u);
    out[length++] = '.';
    uint64_t decimals = millionths % 1000000u;
    for (int k = 6; k >= 1; --k, decimals /= 10)
        out[length + static_cast<size_t>(k) - 1] = static_cast<char>('0' + decimals % 10);
    return length + 6;
}

} // namespace

extern "C" {

int32_t HEX2ASCII(uint8_t *output, int32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    uint32_t v = lowWord(value);
    char reversed[4];
    int n = 0;
    do {
        reversed[n++] = kDigits[v & 0xFu];
        v >>= 4;
    } while (v != 0);
    for (int i = 0; i < n; ++i)
        output[i] = static_cast<uint8_t>(reversed[n - 1 - i]);
    output[n] = 0;
    return n;
}

// "%<width>d": a width of 0 reads as the flag 0 without a width, so the
// digits stand alone; a negative width aligns them left.
void DEC2ASCII(uint8_t *output, int32_t value, int32_t width)
{
    const int32_t field = width < -kWidestField ? -kWidestField
                        : width > kWidestField  ? kWidestField
                                                : width;
    char digits[5];
    const size_t n = putDecimal(digits, lowWord(value));
    const size_t room = static_cast<size_t>(field < 0 ? -field : field);
    const size_t pad = room > n ? room - n : 0;
    char *out = reinterpret_cast<char *>(output);
    if (field > 0) {
        std::memset(out, ' ', pad);
        std::memcpy(out + pad, digits, n);
    } else {
        std::memcpy(out, digits, n);
        std::memset(out + n, ' ', pad);
    }
    out[n + pad] = 0;
}

// Infinities and NaN keep the C library's own "%f" text.
int32_t FLOAT2ASCII(uint8_t *output, float value)
{
    char *out = reinterpret_cast<char *>(output);
    if (!std::isfinite(value)) {
        char text[48];
        const int printed = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
        const size_t length = printed < 0 ? 0 : std::strlen(text);
        std::memcpy(out, text, length + 1);
        return static_cast<int32_t>(length);
    }
    const size_t length = putFinite(out, value);
    out[length] = 0;
    return static_cast<int32_t>(length);
}

} // extern "C"
