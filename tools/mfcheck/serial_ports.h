// Opens the host's kind of serial port for the serial group: a tty on POSIX
// systems.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QextSerialPort;

namespace mfcheck {

extern const char *const kPortExample;
// Settings text as the host reads it; false with *error when it cannot.
bool validPortSettings(const std::string &settings, std::string *error);

// nullptr with *error when the port cannot be opened with the settings.
std::unique_ptr<QextSerialPort> openPort(const std::string &settings, std::string *error);
// The port's line in bits per second.
int32_t portBaud(const std::string &settings);

} // namespace mfcheck
