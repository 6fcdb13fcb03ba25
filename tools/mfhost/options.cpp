#include "options.h"

#include "errors.h"
#include "host_platform.h"
#include "library_platform.h"
#include "serial_settings.h"
#include "transcript.h"

#include <charconv>
#include <functional>
#include <map>
#include <string_view>

namespace mfhost {
namespace {

long parseNumber(const std::string &option, const std::string &text, long low, long high)
{
    long value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

Endpoint parseEndpoint(const std::string &option, const std::string &text)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError(option + " wants HOST:PORT, not '" + text + "'");
    return {text.substr(0, colon),
            static_cast<uint16_t>(parseNumber(option, text.substr(colon + 1), 1, 65535))};
}

std::string parsePortSpec(const std::string &option, const std::string &text)
{
    std::string error;
    if (!parseSerialSettings(text, &error))
        throw UsageError(option + " wants DEVICE,BAUD,FRAME such as " + kPortExample + ": " +
                         error);
    return text;
}

using Setter = std::function<void(HostOptions &, const std::string &option, const std::string &)>;

const std::map<std::string_view, Setter> &setters()
{
    static const std::map<std::string_view, Setter> table = {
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

// "--name=value" or "--name value".
void takeOption(HostOptions &options, int argc, char **argv, int &i)
{
    std::string name = argv[i];
    std::string value;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
    }
    const auto setter = setters().find(name);
    if (setter == setters().end())
        throw UsageError("unknown option '" + name + "'");
    if (equals == std::string::npos) {
        if (i + 1 >= argc)
            throw UsageError(name + " needs a value");
        value = argv[++i];
    }
    setter->second(options, name, value);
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
            takeOption(options, argc, argv, i);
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
