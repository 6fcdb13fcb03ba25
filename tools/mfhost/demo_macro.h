// The macro mfhost runs: the exchange a user's macro makes with Modbus
// devices on the serial ports and over TCP, with clients of the host's
// Ethernet server, and with the clock.
#pragma once

#include "macro_calls.h"
#include "options.h"

#include <optional>

namespace mfhost {

struct MacroPlan {
    bool hasPort[2] = {false, false};
    RegisterQuery query;
    std::optional<Endpoint> modbusTcp;
    bool serverClient = false;   // a client of the Ethernet server is expected
    int serverWaitMs = 10000;    // how long to wait for its first bytes
    bool simulated = false;      // the demo's devices: their values are known
};

// Runs every part of the plan; the checks land in the transcript.
void runMacro(MacroCalls &m, const MacroPlan &plan);

} // namespace mfhost
