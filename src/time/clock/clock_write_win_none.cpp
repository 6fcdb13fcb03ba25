#include "time/clock/clock_write_win.h"

namespace mf {

bool writeLocalClock(const SYSTEMTIME & /*local*/) { return false; }

} // namespace mf
