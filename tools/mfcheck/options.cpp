/*
 * Turns the command line into an Options value or throws UsageError with a message for the user.
 * Help and verbose are handled in the parsing loop; every other word goes to the shared option
 * helper with a table that maps each option name to a small setter. Setters check the form of
 * their own value, while rules that tie two options together are tested once the loop has ended.
 * The group names given here are also the ones --groups accepts.
 */
#include "options.h"

#include "serial_ports.h"

#include <charconv>

namespace mfcheck {
namespace {

using mftool::parseEndpoint;
using mftool::parseNumber;

// Spaces and colons are dropped before the digits are paired, so "01:03 0A" gives the bytes 1, 3
// and 10, and "1:2" reads as the single byte 0x12. An empty text or an odd number of digits is
// refused.
std::vector<uint8_t> parseHex(const std::string &option, const std::string &text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':')
            digits += c;
    std::vector<uint8_t> bytes;
    if (digits.empty() || digits.size() % 2 != 0)
        throw UsageError(option + " wants hex bytes such as 01030000000A, not '" + text + "'");
    for (size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        // from_chars stops quietly at the first character that is no hex digit: "1G" parses as 1
        // with one character left over. Checking the stop position catches that.
        if (error != std::errc() || stop != digits.data() + i + 2)
            throw UsageError(option + " wants hex bytes such as 01030000000A, not '" + text + "'");
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

std::vector<std::string> parseGroups(const std::string &option, const std::string &text)
{
    std::vector<std::string> groups;
    size_t start = 0;
    // The test includes the end of the text so that an empty last name is seen: "time," yields
    // "time" and then "", which is refused, as is an empty list. For "time,delay" start goes 0, 5,
    // 11 and the loop ends.
    while (start <= text.size()) {
        // Without a further comma find returns npos, which min brings down to the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, comma - start);
        bool known = false;
        for (const std::string &group : groupNames())
            known = known || group == name;
        if (!known)
            throw UsageError(option + ": no group '" + name + "'; the groups are library, time, "
                                      "delay, client, mailbox, serial");
        groups.push_back(name);
        start = comma + 1;
    }
    return groups;
}

// The table is built once, on first use. Each setter receives the options, the option's name for
// error messages and its value. Setters that assign let the last use win, while --load,
// --host-exe, --module and --com collect their values in order.
const mftool::OptionSetters<Options> &setters()
{
    static const mftool::OptionSetters<Options> table = {
        {"--host-dir", [](Options &o, auto &, auto &v) { o.hostDir = v; }},
        {"--library", [](Options &o, auto &, auto &v) { o.library = v; }},
        {"--load", [](Options &o, auto &, auto &v) { o.preload.push_back(v); }},
        {"--host-exe", [](Options &o, auto &, auto &v) { o.portFiles.push_back(v); }},
        {"--module", [](Options &o, auto &, auto &v) { o.portFiles.push_back(v); }},
        {"--groups", [](Options &o, auto &n, auto &v) { o.groups = parseGroups(n, v); }},
        {"--report", [](Options &o, auto &, auto &v) { o.reportFile = v; }},
        {"--zone", [](Options &o, auto &, auto &v) { o.zone = v; }},
        {"--seed",
         [](Options &o, auto &n, auto &v) { o.seed = uint32_t(parseNumber(n, v, 0, 4294967295)); }},
        {"--tcp", [](Options &o, auto &n, auto &v) { o.tcp = parseEndpoint(n, v); }},
        {"--send", [](Options &o, auto &n, auto &v) { o.send = parseHex(n, v); }},
        {"--com",
         [](Options &o, auto &n, auto &v) {
             std::string error;
             // The settings are checked here, before a library is loaded or a port opened, and the
             // detail from the check is appended to the message.
             if (!validPortSettings(v, &error))
                 throw UsageError(n + " wants DEVICE,BAUD,FRAME such as " + kPortExample + ": " +
                                  error);
             // The count is tested before adding, so two ports are accepted and a third is
             // refused.
             if (o.com.size() == 2)
                 throw UsageError(n + " names one end looped back or the two ends of a pair");
             o.com.push_back(v);
         }},
    };
    return table;
}

} // namespace

// The vector is static, so the returned reference stays valid for the whole run.
const std::vector<std::string> &groupNames()
{
    static const std::vector<std::string> names = {"library", "time",    "delay",
                                                   "client",  "mailbox", "serial"};
    return names;
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h")
            options.help = true;
        else if (word == "--verbose" || word == "-v")
            options.verbose = true;
        else
            mftool::takeOption(setters(), options, argc, argv, i);
    }
    // Tested after the loop, so --send may stand before or after --tcp.
    if (options.send && !options.tcp)
        throw UsageError("--send goes with --tcp HOST:PORT");
    // Asking for serial by name without a port is an error, whereas a run without --groups just
    // leaves that group out.
    for (const std::string &group : options.groups)
        if (group == "serial" && options.com.empty())
            throw UsageError("the serial group needs --com DEVICE,BAUD,FRAME");
    return options;
}

// The text is written by hand and not derived from the setters or groupNames(), so a new option or
// group has to be added here as well.
std::string usageText()
{
    return "usage: mfcheck [OPTION]...\n"
           "Checks the MacroFunction library on this machine as a host would load it: its\n"
           "file and exports, its time functions against the C library's conversions, DELAY,\n"
           "the TCP client against a peer of its own on 127.0.0.1, the mailbox against a\n"
           "simulated host thread, and with --com a serial port. It leads with the verdict,\n"
           "then lists each difference with its instant, both answers and the rule it falls\n"
           "in, then each group's figures. It never sets the clock and writes nothing but its\n"
           "own scratch folder (removed at the end) and the report.\n"
           "\n"
           "  --host-dir DIR          the host's folder: its libMacroFunction.so.1 is checked\n"
           "  --library PATH          the library file to check (default: the host folder's,\n"
           "                          else libMacroFunction.so.1 as the loader finds it)\n"
           "  --load FILE             load a module the host loads before the library (a\n"
           "                          plugin, a Qt of its own) first; may be repeated\n"
           "  --host-exe FILE         the host's program, --module FILE one of its DLLs: the\n"
           "                          conventions its port class's bytesAvailable() shows,\n"
           "                          where it exports it (32-bit Windows files); may be repeated\n"
           "  --groups LIST           only these, comma-separated: library, time, delay,\n"
           "                          client, mailbox, serial (default: all; serial with --com)\n"
           "  --zone TZ               check the time functions in this zone (TZ for this\n"
           "                          process only; default: TZ or the machine's zone)\n"
           "  --seed N                seed of the random stamps (default 1)\n"
           "  --tcp HOST:PORT         also connect to this device (nothing is sent)\n"
           "  --send HEX              with --tcp: send these bytes and show the reply in hex\n"
           "  --com DEV,BAUD,FRAME    a serial port with a loop-back plug (TX to RX); given\n"
           "                          twice, the two ends of a null-modem or virtual pair\n"
           "  --report FILE           also write the report to FILE\n"
           "  -v, --verbose           every figure, also those that passed\n"
           "  -h, --help              this text\n"
           "\n"
           "The whole run takes under a minute without --com.\n"
           "Exit status: 0 every check passed, 1 a check failed, 2 bad options,\n"
           "3 the library could not be loaded.\n";
}

} // namespace mfcheck
