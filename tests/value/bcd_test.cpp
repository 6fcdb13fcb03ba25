/*
 * Checks BCD2BIN and BIN2BCD in three ways: fixed tables, a sweep of all 65536 words, and a round
 * trip over 0 to 9999. The sweep compares each result with a reference that works through text
 * instead of digit arithmetic. It also sets the upper 16 bits of each word to prove that they are
 * ignored.
 */
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Case {
    int32_t value;
    int32_t result;
};

TEST(Bcd, BcdToBinaryTable)
{
    // A nibble above 9 is weighted as it stands: 0x00A5 gives 10 * 10 + 5 = 105, and 0xFFFF gives
    // 15 * 1111 = 16665.
    const Case cases[] = {
        {0x1234, 1234}, {0x0042, 42},     {0x9999, 9999},  {0x8000, 8000}, {0x00A5, 105},
        {0xFFFF, 16665}, {0x12345, 2345}, {-1, 16665},     {0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BCD2BIN(c.value), c.result) << std::hex << "0x" << c.value;
}

TEST(Bcd, BinaryToBcdTable)
{
    // The input counts as a signed word: 40000 becomes -25536, and 66770 becomes 1234.
    const Case cases[] = {
        {5, 5},           {10, 0x10},         {99, 0x99},        {100, 0x100},
        {1234, 0x1234},   {9999, 0x9999},     {10000, 0x10000},  {32767, 0x32767},
        {0, 0},           {-1, -1},           {-1234, -0x1234},  {-32767, -0x32767},
        {-32768, -1},     {65535, -1},        {40000, -0x25536}, {66770, 0x1234},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BIN2BCD(c.value), c.result) << c.value;
}

// Independent readings of the two conversions: BCD is the decimal text read
// back as hexadecimal, and a BCD word's hexadecimal text weighted as decimal
// places.
int32_t bcdOfDecimalText(int16_t b)
{
    // -32768 has no BCD form here and shares the result -1 with the input -1.
    if (b == INT16_MIN)
        return -1;
    const int32_t magnitude = std::stoi(std::to_string(b < 0 ? -b : b), nullptr, 16);
    return b < 0 ? -magnitude : magnitude;
}

int32_t decimalOfHexText(uint16_t word)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", word);
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i)
        sum = sum * 10 + std::stoi(std::string(1, text[i]), nullptr, 16);
    return sum;
}

TEST(Bcd, EverySixteenBitValueMatchesItsTextReading)
{
    // The bits above 15 must not count: each word is also tried with them set.
    for (int32_t w = 0; w <= 0xFFFF; ++w) {
        const int32_t high = static_cast<int32_t>(0xABCD0000u);
        ASSERT_EQ(BIN2BCD(w), bcdOfDecimalText(static_cast<int16_t>(w))) << w;
        ASSERT_EQ(BIN2BCD(w | high), BIN2BCD(w)) << w;
        ASSERT_EQ(BCD2BIN(w), decimalOfHexText(static_cast<uint16_t>(w))) << w;
        ASSERT_EQ(BCD2BIN(w | high), BCD2BIN(w)) << w;
    }
}

TEST(Bcd, FourDigitNumbersRoundTrip)
{
    for (int32_t b = 0; b <= 9999; ++b)
        ASSERT_EQ(BCD2BIN(BIN2BCD(b)), b) << b;
}

} // namespace
