// Private to the library: the one call that changes this machine's clock on
// Windows.
//
// The shared library alone links the operating system's call
// (clock_write_win.cpp). Every other program built from the library's
// objects gets the stand-in of clock_write_win_none.cpp from a static
// library, which refuses and touches nothing; a program that defines
// writeLocalClock itself, as the clock tests do to record what would be
// set, keeps its own and never pulls the stand-in in.
#ifndef MF_TIME_CLOCK_WRITE_WIN_H
#define MF_TIME_CLOCK_WRITE_WIN_H

#include <windows.h>

namespace mf {

// Sets the clock to the local time the record names. True when the
// operating system accepted it.
bool writeLocalClock(const SYSTEMTIME &local);

} // namespace mf

#endif
