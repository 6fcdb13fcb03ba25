// Private to the library: the Windows zone data behind the local clock,
// for a zone named by the caller (local_clock_win.cpp).
#ifndef MF_TIME_LOCAL_CLOCK_WIN_H
#define MF_TIME_LOCAL_CLOCK_WIN_H

#include "time/zone/local_clock.h"

#include <windows.h>

namespace mf {

// The zone as the system's zone data give it for this zone information,
// its DynamicDaylightTimeDisabled honoured: then no summer time in any year.
ZoneReading windowsZoneOf(const DYNAMIC_TIME_ZONE_INFORMATION &zone);

} // namespace mf

#endif
