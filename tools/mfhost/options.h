// mfhost's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tool_options.h"

namespace mfhost {

using mftool::Endpoint;

// Which holding registers the macro reads from a Modbus device.
struct RegisterQuery {
    int slave = 1;
    int first = 0;
    int count = 2;
};

struct HostOptions {
    std::string library; // the platform's file name unless --library names one
    // "DEVICE,BAUD,FRAME" as given; either may be absent.
    std::optional<std::string> ports[2];
    std::optional<uint16_t> serverPort;
    std::optional<Endpoint> modbusTcp;
    RegisterQuery query;
    bool queryGiven = false;
    // The devices named are the demo's, run outside the host: their values
    // are checked as in the demo.
    bool demoDevices = false;
    bool help = false;

    // No device named: the host simulates every device itself.
    bool demo() const { return !ports[0] && !ports[1] && !serverPort && !modbusTcp; }
    // The demo's values are known, whoever runs its devices.
    bool demoValues() const { return demo() || demoDevices; }
};

// Throws UsageError with a message that names the offending option.
HostOptions parseOptions(int argc, char **argv);

std::string usageText();

} // namespace mfhost
