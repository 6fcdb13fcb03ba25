#include "MacroFunction.h"
#include "table_crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int32_t length(const Bytes &bytes) { return static_cast<int32_t>(bytes.size()); }

// An empty vector may hold no storage at all; a null buffer is another case.
const uint8_t *start(const Bytes &bytes)
{
    // Static, so that the pointer stays valid after the return.
    static const uint8_t none = 0;
    return bytes.empty() ? &none : bytes.data();
}

struct Row {
    Bytes bytes;
    int32_t addsum;
    int32_t xorsum;
    int32_t crc;
};

TEST(Checksums, WorkedValues)
{
    // The empty run gives CRC -1, the start value 0xFFFF read as a signed word.
    const Row rows[] = {
        {{}, 0, 0, -1},
        {{0x00}, 0, 0, 16575},
        {{0x01}, 1, 1, -32642},
        {{0xFF}, 255, 255, 255},
        {{0xFF, 0xFF, 0xFF}, 765, 255, 16448},
        {{0x61, 0x62, 0x63}, 294, 96, 22345},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 477, 49, 19255},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 14, 8, -12859},
        {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 130, 122, -30858},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.bytes));
        EXPECT_EQ(ADDSUM(start(r.bytes), length(r.bytes)), r.addsum);
        EXPECT_EQ(XORSUM(start(r.bytes), length(r.bytes)), r.xorsum);
        EXPECT_EQ(CRC(start(r.bytes), length(r.bytes)), r.crc);
    }
}

TEST(Checksums, CheckValueAndSignExtension)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(CRC(digits, 9), 0x4B37);
    const uint8_t request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    const int32_t crc = CRC(request, 6);
    EXPECT_EQ(static_cast<uint32_t>(crc), 0xFFFFCDC5u);
}

TEST(Checksums, NullBufferGivesZeroWithoutReading)
{
    EXPECT_EQ(ADDSUM(nullptr, 5), 0);
    EXPECT_EQ(XORSUM(nullptr, 5), 0);
    EXPECT_EQ(CRC(nullptr, 5), 0);
    // Null gives 0 even for length 0, where an empty run at a real address gives -1.
    EXPECT_EQ(CRC(nullptr, 0), 0);
}

TEST(Checksums, LengthReadsAsItsLowSixteenBits)
{
    const Bytes all(65535, 0xFF);
    const uint8_t *p = all.data();
    // 65536 is an empty run: a buffer one past the end must not be read.
    const uint8_t *end = all.data() + all.size();
    EXPECT_EQ(ADDSUM(end, 65536), 0);
    EXPECT_EQ(XORSUM(end, 65536), 0);
    EXPECT_EQ(CRC(end, 65536), -1);
    // 65539 is 65536 + 3, so three bytes of 0xFF are summed: 765. A length of -1 reads as 65535,
    // and 65535 * 255 = 16711425.
    EXPECT_EQ(ADDSUM(p, 65539), 765);
    EXPECT_EQ(CRC(p, 65539), 16448);
    EXPECT_EQ(ADDSUM(p, -1), 16711425);
    EXPECT_EQ(XORSUM(p, -1), 255);
    EXPECT_EQ(CRC(p, -1), CRC(p, 65535));
}

TEST(Checksums, CrcMatchesATableOverRandomBuffers)
{
    const mftest::TableCrc reference;
    std::mt19937 random(20240611);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 33; ++n)
        lengths.push_back(n);
    for (size_t n : {255u, 256u, 257u, 4095u, 4096u, 32768u, 65534u, 65535u})
        lengths.push_back(n);
    for (int i = 0; i < 20; ++i)
        lengths.push_back(random() % 65536);
    for (size_t n : lengths) {
        Bytes bytes(n);
        for (auto &b : bytes)
            b = static_cast<uint8_t>(random());
        const uint16_t expected = reference(bytes.data(), bytes.size());
        EXPECT_EQ(CRC(start(bytes), length(bytes)), static_cast<int16_t>(expected)) << n;
    }
}

} // namespace
