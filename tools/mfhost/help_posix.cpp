/*
 * Defines the POSIX help paragraph; the include brings its extern declaration, without which this
 * const pointer would stay local to the file and fail to link.
 */
#include "host_platform.h"

namespace mfhost {

const char *const kHostSummary =
    "Loads the MacroFunction library, runs a macro that polls Modbus devices on two\n"
    "serial ports and over TCP, talks to clients of the host's own Ethernet server\n"
    "through the mailbox, and prints one line per export call.\n"
    "With no device option it runs the demo against simulated devices it starts\n"
    "itself; with any, it talks to those devices only and skips the other parts.\n";

} // namespace mfhost
