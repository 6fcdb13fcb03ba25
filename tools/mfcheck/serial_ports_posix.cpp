/*
 * Opens a tty as the host does, with the host's own settings parser and port class linked in, so
 * the library argument plays no part.
 */
#include "serial_ports.h"

#include "posix_serial_port.h"
#include "serial_settings.h"

namespace mfcheck {

const char *const kPortExample = "/dev/ttyUSB0,9600,8N1";

bool validPortSettings(const std::string &settings, std::string *error)
{
    return mfhost::parseSerialSettings(settings, error).has_value();
}

void PortCloser::operator()(QextSerialPort *port) const
{
    delete port;
}

Port openPort(const std::string &settings, const LoadedLibrary &, std::string *error)
{
    auto port = std::make_unique<mfhost::PosixSerialPort>();
    // The reason is copied out before the return destroys the port that holds it.
    if (!port->openPort(QString::fromStdString(settings))) {
        *error = port->errorString().toStdString();
        return nullptr;
    }
    // Ownership moves to a pointer of another deleter type, which is why it is released first;
    // PortCloser deletes the port from here on.
    return Port(port.release());
}

int32_t portBaud(const std::string &settings)
{
    const auto parsed = mfhost::parseSerialSettings(settings);
    // Settings that do not parse give 0.
    return parsed ? mfhost::baudRateValue(parsed->line.baudRate) : 0;
}

} // namespace mfcheck
