/*
 * Runs the demo's meter, counter and server client inside the host process, as members of one
 * object that lives as long as the caller keeps it. Constructing that object starts them, and
 * startDemoDevices turns a device's failure into the host's StartError.
 */
#include "demo_devices.h"
#include "demo_values.h"
#include "errors.h"
#include "simulated_devices.h"

namespace mfhost {
namespace {

class InProcessDevices : public DemoDevices {
public:
    explicit InProcessDevices(uint16_t serverPort)
        : meter_(demo::kUnit, demo::kMeterRegisters),
          counter_(demo::kUnit, demo::kCounterRegisters),
          client_(serverPort, demo::kGreeting, demo::kAnswerPrefix.size() + demo::kGreeting.size(),
                  demo::kTrailer)
    {
    }

    std::string meterPort() const override { return meter_.devicePath() + ",9600,8N1"; }
    Endpoint counter() const override { return {"127.0.0.1", counter_.port()}; }

    std::string clientReply(int timeoutMs, std::string *error) override
    {
        // The wait comes first, so that error reflects its outcome; *error is overwritten on each
        // call.
        std::string reply = client_.waitForReply(timeoutMs);
        *error = client_.error();
        return reply;
    }

private:
    mfsim::SimulatedRtuSlave meter_;
    mfsim::SimulatedModbusTcpServer counter_;
    mfsim::SimulatedServerClient client_;
};

} // namespace

std::unique_ptr<DemoDevices> startDemoDevices(uint16_t serverPort)
{
    try {
        // If a later member throws, C++ destroys those already built before the handler runs.
        return std::make_unique<InProcessDevices>(serverPort);
    } catch (const mfsim::DeviceError &error) {
        throw StartError(error.what());
    }
}

} // namespace mfhost
