// The clock-setting cases every platform shares. Each platform's program has
// its own clock writer, which records what would be set and never reaches the
// operating system (system_clock_test.cpp, system_clock_win_test.cpp); it
// defines the functions below.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

namespace clocktest {

// Before each case: no record, a system that accepts the time, and on POSIX
// the zone read afresh.
void startCase();
// Whether the writer answers that the system accepted the time.
void osAccepts(bool accepts);
// The records handed to the writer so far.
std::size_t written();

class SetSysTime : public ::testing::Test {
protected:
    void SetUp() override { startCase(); }
};

} // namespace clocktest
