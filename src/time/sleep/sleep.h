// Private to the library: the operating system's pause, one file per
// platform (sleep_posix.cpp, sleep_win.cpp), chosen in CMake.
#ifndef MF_TIME_SLEEP_H
#define MF_TIME_SLEEP_H

#include <cstdint>

namespace mf {

// Gives the rest of the time slice to any other ready thread.
void yieldProcessor();

// Blocks the calling thread for at least milliseconds (1 .. 4294967295),
// the whole time even when signals arrive meanwhile. Every value is a
// finite pause: 4294967295 is about 49.7 days, never a wait without end.
void sleepMilliseconds(uint32_t milliseconds);

} // namespace mf

#endif
