// Private to the library: the present moment, from the system's own clock
// (present_posix.cpp, present_win.cpp), chosen in CMake.
#ifndef MF_TIME_PRESENT_H
#define MF_TIME_PRESENT_H

#include <cstdint>

namespace mf {

// The present UTC second, cut: a moment divides toward the past, never up
// to the next second, also before 1970.
int64_t presentUtcSecond();

} // namespace mf

#endif
