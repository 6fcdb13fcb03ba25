#include "time/clock/clock_write.h"

namespace mf {

// Weak: the library's own clock_write_posix.cpp, or a test's recorder, takes
// its place at link time.
[[gnu::weak]] bool writeRealtimeClock(int64_t /*utcSeconds*/) { return false; }

} // namespace mf
