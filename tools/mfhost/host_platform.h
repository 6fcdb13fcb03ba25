// What differs between the POSIX and the Windows host besides the loader
// and the demo's devices (demo_devices.h): the serial port class and the
// help text.
#pragma once

#include "QextSerialPort.h"

#include <memory>
#include <string>

namespace mfhost {

// A port text that the platform's port class takes, for messages.
extern const char *const kPortExample;

// What mfhost does here, for --help: the paragraph after the usage line.
extern const char *const kHostSummary;

// Opens the port that text names; throws StartError saying why it cannot.
std::unique_ptr<QextSerialPort> openSerialPort(int index, const std::string &text);

} // namespace mfhost
