// Private to the library: the one call that changes this machine's clock.
//
// The shared library alone links the operating system's call
// (clock_write_posix.cpp). Every other program built from the library's
// objects (tests, benchmarks, fuzzers) gets a stand-in that refuses and
// touches nothing, unless it defines writeRealtimeClock itself, as the
// clock tests do to record what would be set.
#ifndef MF_TIME_CLOCK_WRITE_H
#define MF_TIME_CLOCK_WRITE_H

#include <cstdint>

namespace mf {

// Sets the real-time clock to utcSeconds.000 since 1970-01-01 00:00:00 UTC.
// True when the operating system accepted it.
bool writeRealtimeClock(int64_t utcSeconds);

} // namespace mf

#endif
