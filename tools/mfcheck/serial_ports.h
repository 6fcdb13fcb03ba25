// Opens the host's kind of serial port for the serial group: a tty on POSIX
// systems; on Windows a COM port made by the port DLL beside mfcheck.exe of
// the conventions the library decided, built against that convention's Qt.
#pragma once

#include "library.h"

#include <cstdint>
#include <memory>
#include <string>

class QextSerialPort;

namespace mfcheck {

extern const char *const kPortExample;
// Settings text as the host reads it; false with *error when it cannot.
bool validPortSettings(const std::string &settings, std::string *error);

struct PortCloser {
    void operator()(QextSerialPort *port) const;
};
using Port = std::unique_ptr<QextSerialPort, PortCloser>;

// nullptr with *error when the port cannot be opened with the settings.
Port openPort(const std::string &settings, const LoadedLibrary &library, std::string *error);
// The port's line in bits per second.
int32_t portBaud(const std::string &settings);

} // namespace mfcheck
