#include "demo_devices.h"
#include "errors.h"

namespace mfhost {

// The simulated devices need pseudo-terminals and libmodbus: on Windows
// they run outside, as scripts/demo-windows.sh runs them on Linux under
// Wine.
std::unique_ptr<DemoDevices> startDemoDevices(uint16_t)
{
    throw StartError("the demo's simulated devices do not run on Windows: start them outside "
                     "and name them with --port0, --modbus-tcp, --server-port and "
                     "--demo-devices (scripts/demo-windows.sh does this under Wine)");
}

} // namespace mfhost
