#include "options.h"

#include "errors.h"
#include "host_platform.h"
#include "library_platform.h"
#include "serial_settings.h"
#include "transcript.h"


namespace mfhost {
namespace {

using mftool::parseEndpoint;
using mftool::parseNumber;

std::string parsePortSpec(const std::string &option, const std::string &text)
{
    std::string error;
    if (!parseSerialSettings(text, &error))
        throw UsageError(option + " wants DEVICE,BAUD,FRAME such as " + kPortExample + ": " +
                         error);
    return text;
}

const mftool::OptionSetters<HostOptions> &setters()
{
    static const mftool::OptionSetters<HostOptions> table = {
        {"--library", [](HostOptions &o, auto &, auto &v) { o.library = v; }},
        {"--port0", [](HostOptions &o, auto &n, auto &v) { o.ports[0] = parsePortSpec(n, v); }},
        {"--port1", [](HostOptions &o, auto &n, auto &v) { o.ports[1] = parsePortSpec(n, v); }},
        {"--server-port",
         [](HostOptions &o, auto &n, auto &v) {
             o.serverPort = static_cast<uint16_t>(parseNumber(n, v, 1, 65535));
         }},
        {"--modbus-tcp", [](HostOptions &o, auto &n, auto &v) { o.modbusTcp = parseEndpoint(n, v); }},
        {"--slave",
         [](HostOptions &o, auto &n, auto &v) {
             o.query.slave = int(parseNumber(n, v, 1, 247));
             o.queryGiven = true;
         }},
        {"--register",
         [](HostOptions &o, auto &n, auto &v) {
             o.query.first = int(parseNumber(n, v, 0, 65535));
             o.queryGiven = true;
         }},
        {"--count",
         [](HostOptions &o, auto &n, auto &v) {
             o.query.count = int(parseNumber(n, v, 1, 125));
             o.queryGiven = true;
         }},
    };
    return table;
}

} // namespace

HostOptions parseOptions(int argc, char **argv)
{
    HostOptions options;
    options.library = kDefaultLibrary;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h")
            options.help = true;
        else if (word == "--demo-devices")
            options.demoDevices = true;
        else
            mftool::takeOption(setters(), options, argc, argv, i);
    }
    if (options.demoDevices && options.demo())
        throw UsageError("--demo-devices goes with the devices it names: --port0, --modbus-tcp "
                         "or --server-port");
    // The demo's devices hold what the demo reads, nothing else.
    if (options.queryGiven && options.demoValues())
        throw UsageError(options.demoDevices
                             ? "--slave, --register and --count do not go with --demo-devices"
                             : "--slave, --register and --count go with a device: --port0, "
                               "--port1 or --modbus-tcp");
    const RegisterQuery &q = options.query;
    if (q.first + q.count - 1 > 65535)
        throw UsageError("--register " + std::to_string(q.first) + " with --count " +
                         std::to_string(q.count) + " runs past register 65535");
    return options;
}

std::string usageText()
{
    return strf("usage: mfhost [OPTION]...\n"
               "%s"
               "\n"
               "  --library PATH           the library (default: %s,\n"
               "                           %s)\n"
               "  --port0 DEV,BAUD,FRAME   serial port 0, such as %s\n"
               "  --port1 DEV,BAUD,FRAME   serial port 1\n"
               "  --modbus-tcp HOST:PORT   a Modbus TCP device, reached with InitEthernet\n"
               "  --server-port PORT       the host's Ethernet server; the macro echoes the\n"
               "                           first bytes a client sends within 10 s\n"
               "  --slave N                Modbus unit to poll, 1..247 (default 1)\n"
               "  --register N             first holding register, 0..65535 (default 0)\n"
               "  --count N                registers to read, 1..125 (default 2)\n"
               "  --demo-devices           the devices named are the demo's, run outside the\n"
               "                           host: check their values as the demo does\n"
               "  --help                   this text\n"
               "\n"
               "Exit status: 0 every check passed, 1 a check failed, 2 bad options,\n"
               "3 the library, an export or a device is missing.\n",
               kHostSummary, kDefaultLibrary, kLibrarySearch, kPortExample);
}

} // namespace mfhost
