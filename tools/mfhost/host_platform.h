// What differs between the POSIX and the Windows host besides the loader:
// the serial port class and whether the demo's devices run inside the host.
#pragma once

#include "QextSerialPort.h"
#include "options.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mfhost {

// A port text that the platform's port class takes, for messages.
extern const char *const kPortExample;

// What mfhost does here, for --help: the paragraph after the usage line.
extern const char *const kHostSummary;

// Opens the port that text names; throws StartError saying why it cannot.
std::unique_ptr<QextSerialPort> openSerialPort(int index, const std::string &text);

// The demo's simulated devices inside the host.
class DemoDevices {
public:
    virtual ~DemoDevices() = default;
    // The port text of the meter's line.
    virtual std::string meterPort() const = 0;
    virtual Endpoint counter() const = 0;
    // What the Ethernet server's client received, once its whole answer came
    // or timeoutMs ran out; *error says what went wrong on its side.
    virtual std::string clientReply(int timeoutMs, std::string *error) = 0;
};

// Throws StartError when they cannot run here.
std::unique_ptr<DemoDevices> startDemoDevices(uint16_t serverPort);

} // namespace mfhost
