#include "MacroFunction.h"

namespace {

// Lengths are 16-bit: 65536 reads as 0, -1 as 65535.
constexpr uint32_t narrowLength(int32_t length) { return static_cast<uint32_t>(length) & 0xFFFFu; }

// CRC-16/MODBUS: polynomial 0x8005 in its reflected form, register 0xFFFF
// at the start, no final exclusive-or.
constexpr uint32_t kReflectedPolynomial = 0xA001u;
constexpr uint32_t kInitialRegister = 0xFFFFu;

// One bit, no table. Both candidates are formed before the choice so that
// the compiler selects with a conditional move: a branch would be
// mispredicted on every other bit, and a mask built from bit 0 adds a step
// to the dependency chain.
inline uint32_t crcShift(uint32_t reg)
{
    const uint32_t shifted = reg >> 1;
    const uint32_t folded = shifted ^ kReflectedPolynomial;
    return (reg & 1u) ? folded : shifted;
}

inline uint32_t crcByte(uint32_t reg, uint8_t byte)
{
    reg ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        reg = crcShift(reg);
    return reg;
}

} // namespace

extern "C" {

int32_t ADDSUM(const uint8_t *buffer, int32_t length)
{
    if (!buffer)
        return 0;
    // At most 65535 * 255: the 32-bit sum never wraps.
    uint32_t sum = 0;
    for (uint32_t i = 0, n = narrowLength(length); i < n; ++i)
        sum += buffer[i];
    return static_cast<int32_t>(sum);
}

int32_t XORSUM(const uint8_t *buffer, int32_t length)
{
    if (!buffer)
        return 0;
    uint32_t combined = 0;
    for (uint32_t i = 0, n = narrowLength(length); i < n; ++i)
        combined ^= buffer[i];
    return static_cast<int32_t>(combined);
}

// The register comes back as a signed 16-bit number: 0xCDC5 is -12859.
int32_t CRC(const uint8_t *buffer, int32_t length)
{
    if (!buffer)
        return 0;
    uint32_t reg = kInitialRegister;
    for (uint32_t i = 0, n = narrowLength(length); i < n; ++i)
        reg = crcByte(reg, buffer[i]);
    return static_cast<int16_t>(reg);
}

} // extern "C"
