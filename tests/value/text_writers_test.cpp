/*
 * Checks HEX2ASCII, DEC2ASCII and FLOAT2ASCII, which write NUL-terminated text into a caller's
 * buffer. Every call writes into an Output filled with a marker byte, so a test can compare the
 * text and then prove that nothing after its NUL changed. Tables cover the chosen edge cases, and
 * long sweeps compare the writers with snprintf. The last part repeats a few floats under a locale
 * with another radix character, where the text must still have a point.
 */
#include "MacroFunction.h"
#include "radix_locale.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// An output area filled with a marker: a writer must leave every byte after
// its NUL alone.
class Output {
public:
    static constexpr uint8_t kMarker = 0xA5;
    Output() { bytes_.fill(kMarker); }
    uint8_t *data() { return bytes_.data(); }
    // Reads up to the first NUL, so call it only after a writer has ended its text: a fresh Output
    // holds markers and no NUL.
    std::string text() const { return reinterpret_cast<const char *>(bytes_.data()); }
    // The bytes after the text's NUL that still hold the marker, up to the end.
    bool untouchedAfterText() const
    {
        // Starts one past the NUL: after "42" it checks bytes 3 to 95.
        for (size_t i = text().size() + 1; i < bytes_.size(); ++i)
            if (bytes_[i] != kMarker)
                return false;
        return true;
    }

private:
    // The longest text checked, -FLT_MAX, takes 47 characters and a NUL, which leaves 48 marker
    // bytes behind it.
    std::array<uint8_t, 96> bytes_{};
};

struct HexCase {
    int32_t value;
    std::string text;
};

TEST(TextWriters, HexTable)
{
    // Only the low 16 bits are written, in lower case and without leading zeros: 0x12345 gives
    // "2345". The return value is the length without the NUL.
    const HexCase cases[] = {
        {0x1A, "1a"}, {0, "0"}, {0xABC, "abc"}, {0xFFFF, "ffff"}, {0x12345, "2345"}, {-1, "ffff"},
    };
    for (const auto &c : cases) {
        Output out;
        EXPECT_EQ(HEX2ASCII(out.data(), c.value), static_cast<int32_t>(c.text.size())) << c.value;
        EXPECT_EQ(out.text(), c.text);
        EXPECT_TRUE(out.untouchedAfterText()) << c.value;
    }
}

struct DecCase {
    int32_t value;
    int32_t width;
    std::string text;
};

std::string spaces(size_t n) { return std::string(n, ' '); }

TEST(TextWriters, DecimalTable)
{
    // The value is read as an unsigned word, so -1 gives 65535 and 70000 gives 4464. A positive
    // width pads on the left and a negative one on the right. The width never cuts digits, as
    // 65535 in a field of 3 shows.
    const DecCase cases[] = {
        {42, 5, "   42"},
        {42, 0, "42"},
        {42, -5, "42   "},
        {0, 1, "0"},
        {65535, 3, "65535"},
        {-1, 0, "65535"},
        {70000, 4, "4464"},
        {7, 40, spaces(31) + "7"},
        {12345, 32, spaces(27) + "12345"},
        {5, -32, "5" + spaces(31)},
        {123, -2, "123"},
        {32768, 6, " 32768"},
        // Below -32 the field is held at 32 characters, as above 32.
        {5, -33, "5" + spaces(31)},
        {5, INT32_MIN, "5" + spaces(31)},
        {65535, INT32_MAX, spaces(27) + "65535"},
    };
    for (const auto &c : cases) {
        Output out;
        DEC2ASCII(out.data(), c.value, c.width);
        EXPECT_EQ(out.text(), c.text) << c.value << " width " << c.width;
        EXPECT_TRUE(out.untouchedAfterText()) << c.value << " width " << c.width;
    }
}

struct FloatCase {
    float value;
    std::string text;
};

TEST(TextWriters, FloatTable)
{
    // The digits are those of the stored float, not of the literal: 1234.5678f prints as
    // 1234.567749. The sign stays even when all digits round to zero, as for -1.0e-7f. 0.0000005f
    // lies just under half of the last place and rounds down.
    const FloatCase cases[] = {
        {1.5f, "1.500000"},
        {-0.1f, "-0.100000"},
        {3.14159f, "3.141590"},
        {1234.5678f, "1234.567749"},
        {1.0e10f, "10000000000.000000"},
        {0.0f, "0.000000"},
        {-1.0e-7f, "-0.000000"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
        {FLT_MAX, "340282346638528859811704183484516925440.000000"},
        {FLT_TRUE_MIN, "0.000000"},
        {0.0000005f, "0.000000"},
        {1.5e-6f, "0.000002"},
        // Exact ties at the sixth decimal go to the even digit.
        {0.0078125f, "0.007812"},
        {0.0234375f, "0.023438"},
        {-1.0078125f, "-1.007812"},
    };
    for (const auto &c : cases) {
        Output out;
        EXPECT_EQ(FLOAT2ASCII(out.data(), c.value), static_cast<int32_t>(c.text.size()))
            << c.text;
        EXPECT_EQ(out.text(), c.text);
        EXPECT_TRUE(out.untouchedAfterText()) << c.text;
    }
}

// Every 16-bit value and every width of the decimal writer, and the hex
// writer, against the C library's own formatting.
TEST(TextWriters, IntegersMatchTheCLibrary)
{
    for (int32_t value = 0; value <= 0xFFFF; ++value) {
        char expected[48];
        Output out;
        std::snprintf(expected, sizeof expected, "%x", static_cast<unsigned>(value));
        ASSERT_EQ(HEX2ASCII(out.data(), value), static_cast<int32_t>(std::strlen(expected)));
        ASSERT_EQ(out.text(), expected);
        // Multiples of 97 try all 65 widths. The other values step by 11 and try six: -32, -21,
        // -10, 1, 12 and 23. This keeps the sweep short while each width still meets many values.
        for (int32_t width = -32; width <= 32; width += (value % 97 == 0 ? 1 : 11)) {
            Output dec;
            std::snprintf(expected, sizeof expected, "%*d", width, value);
            DEC2ASCII(dec.data(), value, width);
            ASSERT_EQ(dec.text(), expected) << value << " width " << width;
            ASSERT_TRUE(dec.untouchedAfterText());
        }
    }
}

// Floats of every exponent, their neighbours and random bit patterns,
// against the C library's "%f".
TEST(TextWriters, FloatsMatchTheCLibrary)
{
    std::mt19937 random(21);
    std::vector<uint32_t> patterns;
    // The biased exponent stops at 254, because 255 marks infinities and NaNs. Exponent 0 brings
    // in zero and the subnormals. The four low parts are the first two fractions, the middle and
    // the last, so neighbours on both sides of each power of two are tried.
    for (uint32_t biased = 0; biased < 255; ++biased)
        for (uint32_t low : {0u, 1u, 0x400000u, 0x7FFFFFu})
            patterns.push_back(biased << 23 | low);
    for (int i = 0; i < 200000; ++i)
        patterns.push_back(static_cast<uint32_t>(random()) & 0x7FFFFFFFu);
    for (uint32_t bits : patterns) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            const float value = std::bit_cast<float>(bits | sign);
            // Random patterns can still have exponent 255; those values have a test of their own.
            if (!std::isfinite(value))
                continue;
            char expected[64];
            std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
            Output out;
            ASSERT_EQ(FLOAT2ASCII(out.data(), value), static_cast<int32_t>(std::strlen(expected)));
            ASSERT_EQ(out.text(), expected) << std::hex << (bits | sign);
        }
    }
}

TEST(TextWriters, FloatNonFiniteValuesGiveThePlatformText)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : {inf, -inf, std::nanf(""), -std::nanf("")}) {
        char expected[48];
        // The expected text comes from the C library, since the spelling of a NaN and its sign
        // differs between platforms.
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
        Output out;
        EXPECT_EQ(FLOAT2ASCII(out.data(), v), static_cast<int32_t>(std::string(expected).size()));
        EXPECT_EQ(out.text(), expected);
        EXPECT_TRUE(out.untouchedAfterText());
    }
}

// A host may run under a locale whose radix character is not a point (a
// Qt host on Unix takes LC_NUMERIC from the environment); a machine that
// cannot provide the locale skips.
class FloatUnderLocale : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // A skip here returns from SetUp and the test body does not run. GoogleTest still calls
        // TearDown, so the locale is restored in that case too.
        if (!valuetest::selectRadixLocale(GetParam()))
            GTEST_SKIP() << "cannot select the locale " << GetParam();
        char probe[16];
        std::snprintf(probe, sizeof probe, "%f", 1.5);
        // Proves that the locale really changes what the C library writes. Without this the test
        // could pass under a locale that uses a point anyway.
        if (std::string(probe) == "1.500000")
            GTEST_SKIP() << GetParam() << " writes a point already";
    }
    void TearDown() override { valuetest::restoreCLocale(); }
};

TEST_P(FloatUnderLocale, KeepsAPoint)
{
    const FloatCase cases[] = {
        {1.5f, "1.500000"},
        {-0.1f, "-0.100000"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
    };
    for (const auto &c : cases) {
        Output out;
        // The length is checked too, since a radix of two bytes would make the text one byte
        // longer.
        EXPECT_EQ(FLOAT2ASCII(out.data(), c.value), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(out.text(), c.text);
        EXPECT_TRUE(out.untouchedAfterText()) << c.text;
    }
}

// Makes one test per name the platform offers. The parameters are bare pointers, so the names must
// outlive the vector that carries them, as string literals do.
INSTANTIATE_TEST_SUITE_P(Radix, FloatUnderLocale,
                         testing::ValuesIn(valuetest::radixLocaleNames()));

} // namespace
