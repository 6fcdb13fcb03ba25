// A serial port's settings as a short text, "DEVICE[,BAUD[,FRAME]]", as in
// "/dev/ttyUSB0,9600,8N1" or "COM1,9600,8N1": the one grammar of every
// port class, command-line option and message that names a port.
#ifndef MF_HOST_SERIAL_SETTINGS_H
#define MF_HOST_SERIAL_SETTINGS_H

#include "QextSerialPort.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mfhost {

struct SerialSettings {
    std::string device; // /dev/ttyUSB0, /dev/pts/3, COM1, \\.\COM12, ...
    PortSettings line;  // baud rate, data bits, parity and stop bits; the rest as PortSettings()
};

// Reads "DEVICE[,BAUD[,FRAME]]", spaces around each part allowed: BAUD is
// one of the rates BaudRateType names (50 .. 256000), FRAME is data bits
// (5..8), parity (N, E, O, M for mark or S for space, either case) and stop
// bits (1 or 2), as in "8N1" or "7E2"; a missing BAUD or FRAME keeps 9600 or
// 8N1. A port may still refuse a rate its system lacks when it opens. For
// text it cannot take: nullopt, and *error (when given) says what is wrong.
std::optional<SerialSettings> parseSerialSettings(const std::string &text,
                                                  std::string *error = nullptr);

// The settings in the text form above, all three parts given.
std::string serialSettingsText(const SerialSettings &settings);

// current with the baud rate and frame of settings; flow control and the
// timeout stay.
PortSettings withLineOf(const SerialSettings &settings, PortSettings current);

// The rate a BaudRateType names in bits per second; 0 for a value that is
// no enumerator.
int32_t baudRateValue(BaudRateType rate);

} // namespace mfhost

#endif
