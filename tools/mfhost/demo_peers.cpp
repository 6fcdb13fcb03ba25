// mfhost-demo-peers: the demo's devices for a host that runs elsewhere, such
// as mfhost.exe under Wine. It starts the Modbus RTU meter on the master
// side of a pseudo-terminal pair, the Modbus TCP counter on 127.0.0.1 and the
// client of the host's Ethernet server, prints where they are:
//   serial /dev/pts/N
//   modbus-tcp 127.0.0.1:PORT
//   server-port PORT        (the port the host's server is to listen on)
//   ready
// and keeps them until its standard input ends. Then it prints whether the
// client got the macro's answer and exits 0 only if it did.
//   mfhost-demo-peers [--connect-wait SECONDS]   (default 120)
#include "demo_values.h"
#include "errors.h"
#include "simulated_devices.h"
#include "transcript.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace mfhost;

// A port on 127.0.0.1 that was free a moment ago, for the host to listen on.
uint16_t freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                    getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    if (s >= 0)
        close(s);
    if (!ok)
        throw StartError(std::string("cannot find a free port on 127.0.0.1: ") +
                         std::strerror(errno));
    return ntohs(address.sin_port);
}

int connectWaitSeconds(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--connect-wait") == 0)
        return std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 120;
    if (argc != 1)
        throw StartError("usage: mfhost-demo-peers [--connect-wait SECONDS]");
    return 120;
}

void awaitEndOfInput()
{
    char chunk[64];
    while (std::fread(chunk, 1, sizeof chunk, stdin) > 0) {
    }
}

int run(int argc, char **argv)
{
    const int waitSeconds = connectWaitSeconds(argc, argv);
    const uint16_t serverPort = freeLoopbackPort();
    mfsim::SimulatedRtuSlave meter(demo::kUnit, demo::kMeterRegisters);
    mfsim::SimulatedModbusTcpServer counter(demo::kUnit, demo::kCounterRegisters);
    mfsim::SimulatedServerClient client(serverPort, demo::kGreeting,
                                 demo::kAnswerPrefix.size() + demo::kGreeting.size(),
                                 demo::kTrailer, waitSeconds * 1000);
    std::printf("serial %s\nmodbus-tcp 127.0.0.1:%u\nserver-port %u\nready\n",
                meter.devicePath().c_str(), counter.port(), serverPort);
    std::fflush(stdout);
    awaitEndOfInput();

    Transcript t(stdout);
    t.section("the Ethernet server's client, on this side");
    const std::string expected = demo::kAnswerPrefix + demo::kGreeting;
    const std::string got = client.waitForReply(0);
    const std::string error = client.error();
    t.note("received " + quoted({reinterpret_cast<const uint8_t *>(got.data()), got.size()}));
    t.check(got == expected,
            "the client got the macro's answer" + (error.empty() ? "" : " (" + error + ")"));
    return t.failures() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const mfhost::StartError &error) {
        std::fprintf(stderr, "mfhost-demo-peers: %s\n", error.what());
        return 3;
    } catch (const mfsim::DeviceError &error) {
        std::fprintf(stderr, "mfhost-demo-peers: %s\n", error.what());
        return 3;
    }
}
