// Private to the library: readings of the machine's local zone. One file
// per platform, chosen in CMake, the same with every Qt: local_clock_posix.cpp
// reads the zone that TZ or /etc/localtime names (the zone database's
// files and POSIX rules; the C library itself for what those do not cover),
// local_clock_win.cpp the Windows zone data. Qt's local time is not used:
// Qt 4 clamps moments after 2037, Qt 5 misjoins some of them, and Qt 6 asks
// the file system about the zone at every reading.
#ifndef MF_TIME_LOCAL_CLOCK_H
#define MF_TIME_LOCAL_CLOCK_H

#include "time/zone/zone_board.h"

namespace mf {

// The zone as the machine's settings name it now; each export takes one.
ZoneReading readLocalZone();

} // namespace mf

#endif
