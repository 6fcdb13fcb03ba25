#include "frame/tick_widening.h"

#include <gtest/gtest.h>

namespace {

struct Reading {
    uint64_t last;
    uint32_t now;
    uint64_t given;
};

TEST(TickWidening, CountsWrapsAndNeverGoesBack)
{
    const Reading readings[] = {
        {0, 0xfffff000u, 0xfffff000u},                      // first call near a wrap
        {1000, 2000, 2000},                                 // forward
        {0xfffffff0u, 0x10, 0x100000010ull},                // the first wrap
        {0x1fffffff0ull, 5, 0x200000005ull},                // a later one
        {5000, 4990, 5000},                                 // another thread read later
        {0x100000005ull, 0xfffffffeu, 0x100000005ull},      // ... just before a wrap
        {0x100000000ull, 0x7fffffffu, 0x17fffffffull},      // 24.8 days ahead
    };
    for (const Reading &r : readings) {
        uint64_t last = r.last;
        EXPECT_EQ(mf::widenTicks(last, r.now), r.given) << std::hex << r.last << " " << r.now;
        EXPECT_EQ(last, r.given > r.last ? r.given : r.last);
    }
}

} // namespace
