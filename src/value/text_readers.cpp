#include "MacroFunction.h"

#include <algorithm>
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

// ASCII2FLOAT's digits form one integer N and the decimals a power 10^d;
// N / 10^d is rounded once to the nearest float, ties to even, in exact
// integer arithmetic: the result never depends on the floating-point unit's
// precision or rounding. An N of more than kMostDigits significant digits
// counts as infinite.
constexpr int32_t kMostDigits = 4932;

// An unsigned integer of up to kWords 32-bit words, low word first: room
// for 10^(kMostDigits + 46) and shifts of a few hundred bits.
class Natural {
public:
    static constexpr int kWords = 560;

    Natural() = default;
    // Only the words in use are copied: most numbers are short.
    Natural(const Natural &other) : used_(other.used_)
    {
        std::copy(other.word_, other.word_ + used_, word_);
    }
    Natural &operator=(const Natural &other)
    {
        used_ = other.used_;
        std::copy(other.word_, other.word_ + used_, word_);
        return *this;
    }

    bool isZero() const { return used_ == 0; }

    int bitLength() const
    {
        return used_ == 0 ? 0 : (used_ - 1) * 32 + static_cast<int>(std::bit_width(word_[used_ - 1]));
    }

    // this = this * factor + add
    void multiplyAdd(uint32_t factor, uint32_t add)
    {
        uint64_t carry = add;
        for (int i = 0; i < used_; ++i) {
            const uint64_t part = uint64_t{word_[i]} * factor + carry;
            word_[i] = static_cast<uint32_t>(part);
            carry = part >> 32;
        }
        if (carry != 0)
            word_[used_++] = static_cast<uint32_t>(carry);
    }

    void shiftLeft(int bits)
    {
        if (used_ == 0 || bits == 0)
            return;
        const int words = bits / 32;
        const int rest = bits % 32;
        word_[used_ + words] = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            const uint64_t part = uint64_t{word_[i]} << rest;
            word_[i + words + 1] |= static_cast<uint32_t>(part >> 32);
            word_[i + words] = static_cast<uint32_t>(part);
        }
        for (int i = 0; i < words; ++i)
            word_[i] = 0;
        used_ += words + 1;
        trim();
    }

    void shiftRightOne()
    {
        for (int i = 0; i < used_; ++i)
            word_[i] = (word_[i] >> 1) | (i + 1 < used_ ? word_[i + 1] << 31 : 0u);
        trim();
    }

    bool fitsIn64() const { return used_ <= 2; }
    uint64_t low64() const
    {
        return used_ == 0 ? 0 : used_ == 1 ? word_[0] : (uint64_t{word_[1]} << 32) | word_[0];
    }

    friend int compare(const Natural &a, const Natural &b)
    {
        if (a.used_ != b.used_)
            return a.used_ < b.used_ ? -1 : 1;
        for (int i = a.used_ - 1; i >= 0; --i)
            if (a.word_[i] != b.word_[i])
                return a.word_[i] < b.word_[i] ? -1 : 1;
        return 0;
    }

    // this -= other, other not larger
    void subtract(const Natural &other)
    {
        int64_t borrow = 0;
        for (int i = 0; i < used_; ++i) {
            const int64_t part = int64_t{word_[i]} - (i < other.used_ ? other.word_[i] : 0u) - borrow;
            word_[i] = static_cast<uint32_t>(part);
            borrow = part < 0 ? 1 : 0;
        }
        trim();
    }

private:
    void trim()
    {
        while (used_ > 0 && word_[used_ - 1] == 0)
            --used_;
    }

    uint32_t word_[kWords + 1];
    int used_ = 0;
};

// The text's digits and points: N, its significant digits and the digits
// after the last point. False at any other character.
struct Digits {
    Natural value;
    int32_t significant = 0;
    int32_t decimals = 0;
};

bool readDigits(const uint8_t *text, int32_t start, int32_t count, Digits *digits)
{
    uint32_t chunk = 0; // up to nine digits not yet in value
    uint32_t scale = 1;
    for (int32_t i = start; i < count; ++i) {
        const uint8_t c = text[i];
        if (c == '.') {
            digits->decimals = count - 1 - i;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (digits->significant == 0 && c == '0' && chunk == 0)
            continue; // a leading zero changes nothing
        if (++digits->significant > kMostDigits)
            continue; // infinite already; the rest is only checked
        chunk = chunk * 10 + static_cast<uint32_t>(c - '0');
        scale *= 10;
        if (scale == 1000000000u) {
            digits->value.multiplyAdd(scale, chunk);
            chunk = 0;
            scale = 1;
        }
    }
    if (scale != 1)
        digits->value.multiplyAdd(scale, chunk);
    return true;
}

constexpr uint32_t kInfinityBits = 0x7F800000u;

// floor(n / (power * 2^e)), below 2^24, and how the remainder compares
// with half the divisor (-1, 0, 1).
struct Quotient {
    uint32_t value;
    int half;
};

Quotient quotientOf(const Natural &n, const Natural &power, int e)
{
    Natural a = n;
    Natural b = power;
    a.shiftLeft(e < 0 ? -e : 0);
    b.shiftLeft(e > 0 ? e : 0);
    if (a.fitsIn64() && b.fitsIn64()) { // most texts: native division
        const uint64_t x = a.low64();
        const uint64_t y = b.low64();
        const uint64_t rest = x % y;
        return {static_cast<uint32_t>(x / y), rest > y - rest ? 1 : rest == y - rest ? 0 : -1};
    }
    // One bit at a time; a keeps the remainder.
    uint32_t q = 0;
    Natural step = b;
    step.shiftLeft(23);
    for (int bit = 23; bit >= 0; --bit) {
        if (compare(a, step) >= 0) {
            a.subtract(step);
            q |= 1u << bit;
        }
        step.shiftRightOne();
    }
    a.shiftLeft(1);
    return {q, compare(a, b)};
}

// The bits of n / 10^decimals rounded to the nearest float, ties to even.
uint32_t nearestFloatBits(const Natural &n, int32_t significant, int32_t decimals)
{
    if (n.isZero())
        return 0;
    // Below 10^-46, under half the smallest float; from 10^39, past the largest.
    if (significant > kMostDigits || significant - decimals > 39)
        return kInfinityBits;
    if (significant - decimals < -46)
        return 0;
    Natural power;
    power.multiplyAdd(0, 1);
    int32_t left = decimals;
    for (; left >= 9; left -= 9)
        power.multiplyAdd(1000000000u, 0);
    static constexpr uint32_t kPowers[9] = {1, 10, 100, 1000, 10000, 100000, 1000000,
                                            10000000, 100000000};
    power.multiplyAdd(kPowers[left], 0);

    // value = q * 2^e with q of 24 bits (fewer below the normal range):
    // this e gives a q in (2^22, 2^24), one less a q in [2^23, 2^24).
    int e = n.bitLength() - power.bitLength() - 23;
    Quotient q = quotientOf(n, power, e);
    if (q.value < (1u << 23) && e > -149)
        q = quotientOf(n, power, --e);
    if (e < -149)
        q = quotientOf(n, power, e = -149);
    const uint32_t rounded = q.value + ((q.half > 0 || (q.half == 0 && (q.value & 1u))) ? 1 : 0);
    // A q of 2^24 after rounding carries into the exponent by itself.
    const uint32_t bits = (static_cast<uint32_t>(e + 149) << 23) + rounded;
    return bits >= kInfinityBits ? kInfinityBits : bits;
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
    Digits digits;
    if (!readDigits(text, start, count, &digits))
        return 0.0f;
    const uint32_t magnitude = nearestFloatBits(digits.value, digits.significant, digits.decimals);
    return std::bit_cast<float>(magnitude | (negative ? 0x80000000u : 0u));
}

} // extern "C"
