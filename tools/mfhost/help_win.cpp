/*
 * Defines the Windows help paragraph under the same name as the POSIX one, so a build takes just
 * one of the two; the header's extern declaration gives the const pointer external linkage.
 */
#include "host_platform.h"

namespace mfhost {

const char *const kHostSummary =
    "Loads MacroFunction.dll, runs a macro that polls the Modbus devices the options\n"
    "name on COM ports (--port0 COM3,9600,8N1) and over TCP, answers a client of\n"
    "its own Ethernet server through the mailbox, and prints one line per export\n"
    "call; it skips the parts no option names. It starts no devices of its own:\n"
    "name at least one (the Linux build's simulated devices, run outside with\n"
    "mfhost-demo-peers, are checked with --demo-devices). The mailbox files go to\n"
    "a folder of its own under the temporary folder.\n";

} // namespace mfhost
