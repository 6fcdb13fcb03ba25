// The host around the macro: its serial ports, its state record with the
// mailbox service and Ethernet server, the demo's simulated devices, and the
// macro's own thread beside the application's event loop.
#pragma once

#include "exports.h"
#include "options.h"

class QCoreApplication;

namespace mfhost {

// Runs the macro once; the exit status: 0 when every check passed, else 1.
// Throws StartError when a device or port cannot be had.
int runHost(QCoreApplication &app, const HostOptions &options, const Library &library);

} // namespace mfhost
