// The demo's simulated devices inside the host, where they can run: on
// POSIX systems (demo_devices_posix.cpp); on Windows they run outside
// (demo_devices_win.cpp). What they hold is in demo_values.h.
#pragma once

#include "options.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mfhost {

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
