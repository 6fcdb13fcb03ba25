/*
 * Checks the three readers that turn counted text into numbers: ASCII2HEX, ASCII2DEC and
 * ASCII2FLOAT. The two integer readers overwrite each character they read with its digit value, so
 * their tables compare the buffer as well as the result. The float reader leaves its text alone,
 * and its results are compared bit by bit, with strtof as the reference for random texts. Counts,
 * null pointers and characters that are not digits have fixed results, which the tables record.
 */
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A case of a reader that rewrites its text: what it returns and every byte
// of the text afterwards, the bytes past the count included.
struct InPlace {
    std::string text;
    int32_t count;
    int32_t result;
    Bytes after;
};

// Works on a fresh copy of the text, because the reader writes into it. Comparing the whole copy
// also catches a write past the count, as with "123" and count 2, where the '3' must survive.
template <typename Reader>
void expectInPlace(Reader reader, const InPlace &c)
{
    Bytes text = bytesOf(c.text);
    EXPECT_EQ(reader(text.data(), c.count), c.result)
        << testing::PrintToString(c.text) << " count " << c.count;
    EXPECT_EQ(text, c.after) << testing::PrintToString(c.text) << " count " << c.count;
}

// Drops the sign extension, so that the table can give results as plain words such as 0xFFFF.
int32_t hex(uint8_t *text, int32_t count) { return static_cast<uint16_t>(ASCII2HEX(text, count)); }

TEST(TextReaders, HexTable)
{
    // Each character shifts the result up by four bits, and the low 16 bits remain: "12345" gives
    // 0x2345. A character that is no hex digit goes in with its own code, taken as signed: 0xB0 is
    // -80, and -80 * 16 + 1 is 0xFB01. The count is its low byte read as signed, so 258 means 2
    // and 128 means -128, which is empty. A count above 16 gives 0xFFFF and leaves the text as it
    // was.
    const InPlace cases[] = {
        {"0", 1, 0x0000, {0x00}},
        {"1A", 2, 0x001A, {0x01, 0x0A}},
        {"ff", 2, 0x00FF, {0x0F, 0x0F}},
        {"abc", 3, 0x0ABC, {0x0A, 0x0B, 0x0C}},
        {"7fff", 4, 0x7FFF, {0x07, 0x0F, 0x0F, 0x0F}},
        {"FFFF", 4, 0xFFFF, {0x0F, 0x0F, 0x0F, 0x0F}},
        {"12345", 5, 0x2345, {0x01, 0x02, 0x03, 0x04, 0x05}},
        {"abcdef", 6, 0xCDEF, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
        {"1G", 2, 0x0057, {0x01, 0x47}},
        {"1 ", 2, 0x0030, {0x01, 0x20}},
        {"0x10", 4, 0x7810, {0x00, 0x78, 0x01, 0x00}},
        {"\xB0"s "1", 2, 0xFB01, {0xB0, 0x01}},
        {"12", 0, 0, {'1', '2'}},
        {"12", 17, 0xFFFF, {'1', '2'}},
        {"12", 128, 0, {'1', '2'}},
        {"12", 258, 0x0012, {0x01, 0x02}},
        {"123", 2, 0x0012, {0x01, 0x02, '3'}},
        {"12\0"s, 3, 0x0120, {0x01, 0x02, 0x00}},
        {"0123456789abcdef", 16, 0xCDEF,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto &c : cases)
        expectInPlace(hex, c);
}

TEST(TextReaders, HexResultIsASignedSixteenBitValue)
{
    Bytes text = bytesOf("8000");
    EXPECT_EQ(ASCII2HEX(text.data(), 4), INT16_MIN);
    EXPECT_EQ(ASCII2HEX(nullptr, 2), -1);
}

// A host that declares the result as a 32-bit int reads the whole register.
TEST(TextReaders, HexResultRegisterIsWidenedWithTheSign)
{
    using WideHex = int32_t (*)(uint8_t *, int32_t);
    // Volatile makes the compiler load the pointer at run time, so the call keeps the 32-bit
    // result type.
    volatile WideHex wide = reinterpret_cast<WideHex>(reinterpret_cast<void *>(&ASCII2HEX));
    for (const auto &[digits, expected] : {std::pair{"FFFF"s, -1}, {"12345"s, 0x2345},
                                           {"abcdef"s, -0x3211}, {"7fff"s, 0x7FFF}}) {
        Bytes text = bytesOf(digits);
        EXPECT_EQ(wide(text.data(), static_cast<int32_t>(text.size())), expected) << digits;
    }
    EXPECT_EQ(wide(nullptr, 1), -1);
}

TEST(TextReaders, DecimalTable)
{
    // Each character minus '0' is multiplied by its place value, and a term that does not fit 16
    // bits becomes -32768 before the sum is taken. So "39999" stays exact, while "65535" gives
    // -32768 + 5535 = -27233. A minus sign is no sign here but the digit 45 - 48 = -3: "-12" gives
    // -300 + 12 = -288.
    const InPlace cases[] = {
        {"9", 1, 9, {0x09}},
        {"123", 3, 123, {0x01, 0x02, 0x03}},
        {"123", 2, 12, {0x01, 0x02, '3'}},
        {"0042", 4, 42, {0x00, 0x00, 0x04, 0x02}},
        {"32767", 5, 32767, {0x03, 0x02, 0x07, 0x06, 0x07}},
        {"39999", 5, 39999, {0x03, 0x09, 0x09, 0x09, 0x09}},
        {"40000", 5, -32768, {0x04, 0x00, 0x00, 0x00, 0x00}},
        {"65535", 5, -27233, {0x06, 0x05, 0x05, 0x03, 0x05}},
        {"100000", 6, -32768, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"123456", 6, -9312, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {"-5", 2, -25, {0xFD, 0x05}},
        {"-12", 3, -288, {0xFD, 0x01, 0x02}},
        {" 7", 2, -153, {0xF0, 0x07}},
        {"1.5", 3, 85, {0x01, 0xFE, 0x05}},
        {"12a", 3, 169, {0x01, 0x02, 0x31}},
        {"12", 0, 0, {'1', '2'}},
        {"12", 258, 12, {0x01, 0x02}},
        {"12", -1, 0, {'1', '2'}},
        {"12\0"s, 3, 72, {0x01, 0x02, 0xD0}},
        // Zeros far to the left still fit; a code of 0xFF reads as -49.
        {"0000000001", 10, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"\xFF"s, 1, -49, {0xCF}},
    };
    for (const auto &c : cases)
        expectInPlace(ASCII2DEC, c);
    EXPECT_EQ(ASCII2DEC(nullptr, 3), 0);
}

TEST(TextReaders, DecimalCountOfOneHundredTwentySevenSaturatesEachFarTerm)
{
    // 127 places of '1': five exact terms (11111) and 122 that do not fit.
    Bytes text(127, '1');
    // 127 is the largest count that stays positive as a signed byte. The sum itself is not held to
    // 16 bits.
    EXPECT_EQ(ASCII2DEC(text.data(), 127), 11111 + 122 * -32768);
    EXPECT_EQ(text, Bytes(127, 0x01));
}

TEST(TextReaders, EmptyCountsReadNothing)
{
    // One past the end of a real buffer: any read is caught by the sanitizer.
    Bytes storage(4, '-');
    uint8_t *end = storage.data() + storage.size();
    EXPECT_EQ(ASCII2HEX(end, 0), 0);
    // As a signed byte 200 is -56, so it counts as empty. The 17 below is over the limit of 16 and
    // gives -1, also without a read.
    EXPECT_EQ(ASCII2HEX(end, 200), 0);
    EXPECT_EQ(ASCII2HEX(end, 17), -1);
    EXPECT_EQ(ASCII2DEC(end, 0), 0);
    EXPECT_EQ(ASCII2DEC(end, 256), 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(end, 0)), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(end, -5)), 0u);
}

struct FloatCase {
    std::string text;
    int32_t count;
    float result;
};

TEST(TextReaders, FloatTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    // With several points the last one sets the scale: "1.2.3" has the digits 123 and one place
    // after the last point, so 12.3, and "1.5." gives 15. A sign counts only in front, and any
    // other character makes the whole result +0.0, even after a minus. A lone "-" still gives
    // -0.0.
    const FloatCase cases[] = {
        {"12.5", 4, 12.5f},     {"-12.5", 5, -12.5f},     {"3.14", 4, 3.14f},
        {"0.1", 3, 0.1f},       {"+3", 2, 3.0f},          {".5", 2, 0.5f},
        {"5.", 2, 5.0f},        {"12.5", 2, 12.0f},       {"123456789", 9, 123456792.0f},
        {"1.2.3", 5, 12.3f},    {"1.5.", 4, 15.0f},       {"1..5", 4, 1.5f},
        {"-", 1, -0.0f},        {"-0", 2, -0.0f},         {"+", 1, 0.0f},
        {".", 1, 0.0f},         {"12a", 3, 0.0f},         {"1e5", 3, 0.0f},
        {" 1", 2, 0.0f},        {"-x", 2, 0.0f},          {"1" + std::string(39, '0'), 40, inf},
        {"16777217", 8, 16777216.0f},                     {"12\0"s, 3, 0.0f},
        {"-1" + std::string(39, '0'), 41, -inf},          {"1+", 2, 0.0f},
        {"-12.5", -1, 0.0f},    {"-12.5", 0, 0.0f},
        // Ties go to the even float; a hair above a tie goes up.
        {"16777219", 8, 16777220.0f},                     {"16777217.000000000001", 21, 16777218.0f},
        {"0.00000000000000000000000000000000000000000000140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125", 147, 1.0e-45f},
    };
    // Bits are compared because == would accept 0.0 for -0.0. The temporary buffer lives until the
    // end of the full expression, so its pointer is valid during the call.
    for (const auto &c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(bytesOf(c.text).data(), c.count)),
                  std::bit_cast<uint32_t>(c.result))
            << testing::PrintToString(c.text) << " count " << c.count;
    EXPECT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(nullptr, 3)), 0u);
}

TEST(TextReaders, FloatTextIsReadOnly)
{
    const Bytes text = bytesOf("-12.5");
    Bytes copy = text;
    ASCII2FLOAT(copy.data(), 5);
    EXPECT_EQ(copy, text);
}

// Plain decimal texts of up to 40 digits give the correctly rounded float,
// as the C library's strtof reads them.
TEST(TextReaders, FloatsMatchTheCorrectlyRoundedReading)
{
    std::mt19937 random(9);
    for (int i = 0; i < 100000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const size_t digits = 1 + random() % 40;
        // The point can fall in front of the first digit. When it equals digits the loop never
        // reaches it, and the text is a whole number.
        const size_t point = random() % (digits + 1);
        for (size_t k = 0; k < digits; ++k) {
            if (k == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        const float expected = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(bytesOf(text).data(),
                                                      static_cast<int32_t>(text.size()))),
                  std::bit_cast<uint32_t>(expected))
            << text;
    }
}

#if defined(__i386__) && !defined(__SSE2_MATH__)
// Reads the x87 control word, which holds the precision and rounding settings. This part is built
// only for 32-bit x86 without SSE arithmetic, where floating-point work runs on the x87 unit.
uint16_t controlWord()
{
    uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// x87 arithmetic rounds to the precision the control word names: 53 bits
// (0x27F, a Windows process's start) or 64 (0x37F, a MinGW program's). The
// reading must not depend on it.
TEST(TextReaders, FloatReadingIgnoresTheX87ControlWord)
{
    const std::string texts[] = {"16777217.000000000001", "0.1", "3.14", "-12.5",
                                 "123456789.123456789", "0.000000000000000000000000000000000000012"};
    const uint16_t saved = controlWord();
    for (const auto &text : texts) {
        uint32_t bits[2];
        for (int i = 0; i < 2; ++i) {
            setControlWord(i == 0 ? 0x27F : 0x37F);
            bits[i] = std::bit_cast<uint32_t>(
                ASCII2FLOAT(bytesOf(text).data(), static_cast<int32_t>(text.size())));
        }
        // Restored before the checks, so that strtof and the tests that follow run under the
        // setting the process had.
        setControlWord(saved);
        EXPECT_EQ(bits[0], bits[1]) << text;
        EXPECT_EQ(bits[0], std::bit_cast<uint32_t>(std::strtof(text.c_str(), nullptr))) << text;
    }
}
#endif

TEST(TextReaders, FloatTextsBeyondDoubleRangeStayFinite)
{
    // 1 and 400 zeros, the point after the 1: the sum passes 10^308.
    const Bytes one = bytesOf("1." + std::string(400, '0'));
    // The 402 characters also show that this reader does not cut its count to a signed byte, which
    // would make it -110 and the result 0.
    EXPECT_EQ(ASCII2FLOAT(one.data(), static_cast<int32_t>(one.size())), 1.0f);
    // Past the wider range the sum itself becomes infinite, and stays so.
    const Bytes huge = bytesOf("-1." + std::string(5000, '0'));
    EXPECT_EQ(ASCII2FLOAT(huge.data(), static_cast<int32_t>(huge.size())),
              -std::numeric_limits<float>::infinity());
}

TEST(TextReaders, FloatManyDecimalsUnderflowToZero)
{
    // The only digit that is not zero stands at decimal place 100001, far below the smallest
    // float, and the result must be +0.0.
    const Bytes tiny = bytesOf("0." + std::string(100000, '0') + "1");
    EXPECT_EQ(std::bit_cast<uint32_t>(ASCII2FLOAT(tiny.data(), static_cast<int32_t>(tiny.size()))),
              0u);
}

} // namespace
