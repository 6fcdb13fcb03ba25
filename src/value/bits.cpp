#include "MacroFunction.h"

// Every operation works on the unsigned pattern, so that shifts of negative
// values and shifts by 32 stay defined.
namespace {

constexpr uint32_t pattern(int32_t v) { return static_cast<uint32_t>(v); }
constexpr int32_t fromPattern(uint32_t p) { return static_cast<int32_t>(p); }

// Only the low 16 bits of a bit number count; 0..32 pass, 32 acting as 0.
constexpr bool bitInRange(int32_t bitNumber, uint32_t *shift)
{
    const uint32_t n = pattern(bitNumber) & 0xFFFFu;
    *shift = n & 31u;
    return n <= 32u;
}

// Values outside -32767..32768 keep only their low 16 bits, unsigned.
constexpr uint32_t reducedToWord(int32_t v)
{
    if (v < -32767 || v > 32768)
        return pattern(v) & 0xFFFFu;
    return pattern(v);
}

} // namespace

extern "C" {

int32_t SWAPB(int32_t value)
{
    const uint32_t v = pattern(value);
    return fromPattern((v << 8) | ((v >> 8) & 0xFFu));
}

int32_t SWAPW(int32_t value)
{
    const uint32_t v = pattern(value);
    return fromPattern((v << 16) | (v >> 16));
}

int32_t HIByte(int32_t value) { return fromPattern((pattern(value) >> 8) & 0xFFu); }

int32_t LOByte(int32_t value) { return fromPattern(pattern(value) & 0xFFu); }

int32_t HIWord(int32_t value) { return static_cast<int16_t>(pattern(value) >> 16); }

int32_t LOWord(int32_t value) { return fromPattern(pattern(value) & 0xFFFFu); }

int32_t GETBIT(int32_t value, int32_t bitNumber)
{
    uint32_t shift = 0;
    if (!bitInRange(bitNumber, &shift))
        return 0;
    return fromPattern((reducedToWord(value) >> shift) & 1u);
}

int32_t SETBIT(int32_t value, int32_t bitNumber, int32_t newBit)
{
    uint32_t shift = 0;
    if (value == INT32_MAX || value == INT32_MIN || !bitInRange(bitNumber, &shift))
        return 0;
    const uint32_t mask = 1u << shift;
    const uint32_t v = pattern(value);
    return fromPattern((pattern(newBit) & 1u) ? (v | mask) : (v & ~mask));
}

int32_t INVBIT(int32_t value, int32_t bitNumber)
{
    uint32_t shift = 0;
    if (!bitInRange(bitNumber, &shift))
        return 0;
    return fromPattern(reducedToWord(value) ^ (1u << shift));
}

} // extern "C"
