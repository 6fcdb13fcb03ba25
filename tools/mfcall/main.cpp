// mfcall: loads the library as a host does and calls its exports by name.
//
//   mfcall [--library PATH] NAME ARGS... [--until RESULT] [+ NAME ARGS...]...
//
// Calls separated by '+' run in order in one process, so that a connection
// opened by one call serves the next. A call ending in --until RESULT is
// tried again until it gives RESULT (until.h).
#include "args.h"
#include "until.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace mfcall;

const Command *findCommand(const std::string &name)
{
    for (auto table : {bitCommands(), valueCommands(), timeCommands(), serialCommands(),
                       ethernetCommands(), mailboxCommands(), classCommands()})
        for (const Command &command : table)
            if (name == command.name)
                return &command;
    return nullptr;
}

void printUsage(FILE *out)
{
    std::fprintf(out,
                 "usage: mfcall [--library PATH] NAME ARGS... [--until RESULT] [+ NAME ARGS...]...\n"
                 "Calls each export NAME with ARGS, the export's arguments in its order, and\n"
                 "prints the call with its result; calls joined by a lone + run in turn in\n"
                 "one process. A buffer or variable that the export fills is mfcall's own:\n"
                 "the call shows its name, the lines below the call what it holds.\n"
                 "  numbers  decimal or 0x hex, optionally negative: any 32-bit pattern\n"
                 "  BYTES    hex bytes (\"01 03 0A\" or 01030A); \"\" for none\n"
                 "  TEXT     the word as typed; \"\" for no characters; text:WORD is WORD\n"
                 "           exactly, whatever it is (text:+ for a lone +, text:null)\n"
                 "  null     a null pointer: for a TEXT, a PORT, or the BYTES of ADDSUM,\n"
                 "           XORSUM and CRC\n"
                 "  PORT     DEVICE[,BAUD[,FRAME]] (9600 and 8N1 when left out), or\n"
                 "           closed for a port object that is not open\n"
                 "  HOST     the state record of a mailbox host of mfcall's own whose\n"
                 "           Ethernet server listens on 127.0.0.1 at this TCP port (0: any\n"
                 "           free one), or - for a record that nobody answers\n"
                 "  --until RESULT  the call again every %d ms, for at most %d s, until\n"
                 "           it gives RESULT\n"
                 "exports:\n",
                 kUntilPauseMs, kUntilDeadlineMs / 1000);
    for (auto table : {bitCommands(), valueCommands(), timeCommands(), serialCommands(),
                       ethernetCommands(), mailboxCommands(), classCommands()})
        for (const Command &command : table)
            std::fprintf(out, "  %s %s\n", command.name, command.usage);
}

// The command line split at each lone '+'.
std::vector<Args> splitCalls(int argc, char **argv, int first)
{
    // Starting with one empty list means a leading, trailing or doubled '+' leaves an empty list
    // behind, which resolve refuses. "CurrentTime + DELAY 50" gives {CurrentTime} and {DELAY, 50}.
    std::vector<Args> calls(1);
    for (int i = first; i < argc; ++i) {
        if (std::strcmp(argv[i], "+") == 0)
            calls.emplace_back();
        else
            calls.back().emplace_back(argv[i]);
    }
    return calls;
}

struct Call {
    const Command *command;
    void *symbol;
    Args args;
    std::optional<int32_t> until;
};

// Takes a trailing "--until RESULT" off a call's arguments.
std::optional<int32_t> takeUntil(Args &args)
{
    if (args.size() < 2 || args[args.size() - 2] != "--until")
        return std::nullopt;
    const int32_t wanted = parseInt(args.back());
    args.resize(args.size() - 2);
    return wanted;
}

std::vector<Call> resolve(void *library, const std::vector<Args> &calls)
{
    std::vector<Call> resolved;
    for (const Args &words : calls) {
        if (words.empty())
            throw UsageError("empty call");
        const Command *command = findCommand(words[0]);
        if (!command)
            throw UsageError("unknown export: '" + words[0] + "'");
        Args args(words.begin() + 1, words.end());
        const std::optional<int32_t> until = takeUntil(args);
        if (args.size() != command->argc)
            throw UsageError(words[0] + " takes " + std::to_string(command->argc) +
                             " argument(s):\n  " + words[0] + " " + command->usage);
        void *symbol = dlsym(library, command->name);
        if (!symbol)
            throw UsageError(std::string("the library does not export ") + command->name);
        resolved.push_back({command, symbol, args, until});
    }
    return resolved;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    const char *path = "libMacroFunction.so.1";
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--library") == 0) {
        path = argv[2];
        first = 3;
    }
    if (first >= argc) {
        printUsage(stderr);
        return 2;
    }
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "mfcall: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    try {
        // Everything is checked before the first call runs.
        for (const Call &call : resolve(library, splitCalls(argc, argv, first))) {
            if (!call.until) {
                call.command->run(call.symbol, call.args);
            } else if (!runUntil(*call.command, call.symbol, call.args, *call.until)) {
                std::fflush(stdout);
                std::fprintf(stderr, "mfcall: %s did not give %d within %d s\n",
                             call.command->name, *call.until, kUntilDeadlineMs / 1000);
                return 1;
            }
        }
    } catch (const UsageError &error) {
        std::fprintf(stderr, "mfcall: %s\n", error.what());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
