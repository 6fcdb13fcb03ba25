// CRC-16/MODBUS byte by byte from a 256-entry table, built apart from the
// library's bit loop: the tests' reference and the benchmarks' yardstick.
#ifndef MF_TESTS_TABLE_CRC_H
#define MF_TESTS_TABLE_CRC_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace mftest {

class TableCrc {
public:
    TableCrc()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k)
                r = (r >> 1) ^ ((r & 1u) * 0xA001u);
            table_[i] = static_cast<uint16_t>(r);
        }
    }
    uint16_t operator()(const uint8_t *bytes, std::size_t n) const
    {
        uint32_t r = 0xFFFFu;
        for (std::size_t i = 0; i < n; ++i)
            r = (r >> 8) ^ table_[(r ^ bytes[i]) & 0xFFu];
        return static_cast<uint16_t>(r);
    }

private:
    std::array<uint16_t, 256> table_{};
};

} // namespace mftest

#endif
