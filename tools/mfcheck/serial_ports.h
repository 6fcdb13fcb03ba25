// Opens the host's kind of serial port for the serial group: a tty on POSIX
// systems.
#pragma once

#include "QextSerialPort.h"

#include <memory>
#include <string>

namespace mfcheck {

// nullptr with *error when the port cannot be opened with the settings.
std::unique_ptr<QextSerialPort> openPort(const std::string &settings, std::string *error);
// The port's line in bits per second.
int32_t portBaud(const std::string &settings);

} // namespace mfcheck
