/*
 * Drives the byte, word and bit macros through tables of inputs and expected results. Patterns are
 * written as uint32_t so that values with the top bit set can be spelled in hexadecimal, and s()
 * turns them into the signed type the functions use. The tables fix the edge cases a change could
 * disturb: sign extension, bit numbers out of range, and extreme values.
 */
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Unary {
    uint32_t value;
    uint32_t result;
};

struct Binary {
    int32_t value;
    int32_t bit;
    uint32_t result;
};

struct Ternary {
    int32_t value;
    int32_t bit;
    int32_t newBit;
    uint32_t result;
};

int32_t s(uint32_t pattern) { return static_cast<int32_t>(pattern); }

void expectUnary(int32_t (*fn)(int32_t), const char *name, std::initializer_list<Unary> cases)
{
    for (const auto &c : cases)
        EXPECT_EQ(fn(s(c.value)), s(c.result)) << name << std::hex << " of 0x" << c.value;
}

TEST(Bits, SwapBytesShiftsUpAndCopiesByteOne)
{
    // The result is the value shifted up by 8 with byte one copied into byte zero: 0x12345678
    // becomes 0x34567800, then 0x34567856.
    expectUnary(SWAPB, "SWAPB",
                {{0x00001234, 0x00123412}, {0x000000FF, 0x0000FF00}, {0x0000FF00, 0x00FF00FF},
                 {0x00008034, 0x00803480}, {0x12345678, 0x34567856}, {0xFFFFFF00, 0xFFFF00FF},
                 {0xFFFFFFFF, 0xFFFFFFFF}});
}

TEST(Bits, SwapWordsRotatesBySixteen)
{
    expectUnary(SWAPW, "SWAPW",
                {{0x12345678, 0x56781234}, {0x00000001, 0x00010000}, {0x00010000, 0x00000001},
                 {0x80001234, 0x12348000}, {0xFFFF0001, 0x0001FFFF}, {0xFFFFFFFF, 0xFFFFFFFF}});
    for (int32_t v : {0, 1, -1, INT32_MIN, INT32_MAX, 0x12345678, -65535})
        EXPECT_EQ(SWAPW(SWAPW(v)), v);
}

TEST(Bits, BytesAndWordsTakeTheirBitsWithTheDocumentedSign)
{
    expectUnary(HIByte, "HIByte",
                {{0x12345678, 0x56}, {0x1234, 0x12}, {0x8034, 128}, {0xFFFFFFFF, 255}});
    expectUnary(LOByte, "LOByte", {{0x1234, 0x34}, {0xFFFFFFFF, 255}, {0xFFFFFF00, 0}});
    // HIWord extends the sign of its word, so 0x80001234 gives 0xFFFF8000, while LOWord below
    // gives 32768 for the same word pattern.
    expectUnary(HIWord, "HIWord",
                {{0x12345678, 0x1234}, {65535, 0}, {65536, 1}, {0x7FFFFFFF, 32767},
                 {0x80001234, 0xFFFF8000}, {0xFFFFFFFF, 0xFFFFFFFF}});
    expectUnary(LOWord, "LOWord",
                {{0x12345678, 0x5678}, {0xFFFF8000, 32768}, {0xFFFFFFFF, 65535}});
}

TEST(Bits, GetBitReducesToAWordFirst)
{
    // The value is cut to a signed word, except that 0x8000 counts as +32768. So bit 20 of -32767
    // is 1 by sign extension, but bit 20 of -32768 is 0. The bit number is cut to a word too:
    // 65538 selects bit 2.
    const Binary cases[] = {
        {0x1234, 2, 1},  {0x1234, 3, 0},   {70000, 4, 1},  {-1, 15, 1},      {-1, 16, 1},
        {-32767, 20, 1}, {-32768, 20, 0},  {32768, 15, 1}, {65536, 16, 0},   {5, 65538, 1},
        {5, 33, 0},      {5, -1, 0},       {-32767, 16, 1}, {-32768, 16, 0}, {5, 65536 + 2, 1},
        {5, 32, 1},      {4, 32, 0},       // bit number 32 selects bit 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(GETBIT(c.value, c.bit), s(c.result)) << c.value << " bit " << c.bit;
}

TEST(Bits, SetBitChangesOnlyTheChosenBit)
{
    // The value keeps all 32 bits here. Only the lowest bit of the new bit counts: 2 clears and 3
    // sets. Bit numbers 33 and -1 give 0.
    const Ternary cases[] = {
        {0x1234, 0, 1, 0x1235},
        {0x1235, 0, 0, 0x1234},
        {0x1234, 4, 2, 0x1224},
        {0x1234, 3, 3, 0x123C},
        {0, 15, 1, 0x00008000},
        {0, 31, 1, 0x80000000},
        {-1, 0, 0, 0xFFFFFFFE},
        {-1, 5, 0, 0xFFFFFFDF},
        {-1, 16, 0, 0xFFFEFFFF},
        {2147483646, 0, 1, 2147483647},
        {2147483647, 0, 0, 0},
        {INT32_MIN, 1, 1, 0},
        {100, 33, 1, 0},
        {100, -1, 1, 0},
        {0x1234, 0, -1, 0x1235},
        {0x1234, 65536 + 1, 1, 0x1236},
        {0x1234, 32, 1, 0x1235}, // bit number 32 selects bit 0
        {-2147483647, 0, 0, 0x80000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SETBIT(c.value, c.bit, c.newBit), s(c.result))
            << c.value << " bit " << c.bit << " new " << c.newBit;
    // The two extreme inputs give 0 whatever the bit number, in range or not.
    for (int32_t bit : {0, 5, 31, 32, 40})
        for (int32_t newBit : {0, 1}) {
            EXPECT_EQ(SETBIT(INT32_MAX, bit, newBit), 0);
            EXPECT_EQ(SETBIT(INT32_MIN, bit, newBit), 0);
        }
}

TEST(Bits, InvertBitReducesToAWordFirst)
{
    // The same reduction to a word shows in the whole result: 70000 becomes 0x1170, and inverting
    // bit 20 gives 0x00101170.
    const Binary cases[] = {
        {0x1234, 0, 0x1235},     {0x1234, 2, 0x1230},      {0x12345, 0, 0x2344},
        {70000, 20, 0x00101170}, {-1, 15, 0xFFFF7FFF},     {-1, 16, 0xFFFEFFFF},
        {-32767, 0, 0xFFFF8000}, {-32768, 0, 0x00008001},  {32768, 15, 0},
        {32768, 16, 0x00018000}, {65536, 16, 0x00010000},  {5, 33, 0},
        {5, -1, 0},              {0x1234, 32, 0x1235},     // bit number 32 selects bit 0
    };
    for (const auto &c : cases)
        EXPECT_EQ(INVBIT(c.value, c.bit), s(c.result)) << c.value << " bit " << c.bit;
}

} // namespace
