// mfcall: loads the library as a host does and calls its exports by name.
//
//   mfcall [--library PATH] NAME ARGS... [+ NAME ARGS...]...
//
// Calls separated by '+' run in order in one process, so that a connection
// opened by one call serves the next.
#include "args.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mfcall;

// Matches the exact, case-sensitive name. The result points into a table's static array, so it
// stays valid for the whole run.
const Command *findCommand(const std::string &name)
{
    for (auto table : {bitCommands(), valueCommands(), timeCommands(), serialCommands(),
                       ethernetCommands(), mailboxCommands()})
        for (const Command &command : table)
            if (name == command.name)
                return &command;
    return nullptr;
}

void printUsage(FILE *out)
{
    std::fprintf(out, "usage: mfcall [--library PATH] NAME ARGS... [+ NAME ARGS...]...\n"
                      "numbers: decimal or 0x hex; buffers: hex bytes (\"01 03 0A\"), - for none\n"
                      "exports:\n");
    for (auto table : {bitCommands(), valueCommands(), timeCommands(), serialCommands(),
                       ethernetCommands(), mailboxCommands()})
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

// The symbol is usable only while the library stays loaded; main never closes it.
struct Call {
    const Command *command;
    void *symbol;
    Args args;
};

// Pairs each word list with its table row and library address, running nothing, so an unknown name
// in the last call stops the first as well.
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
        // The runners rely on this count when they index their arguments.
        if (args.size() != command->argc)
            throw UsageError(words[0] + " takes " + std::to_string(command->argc) +
                             " argument(s): " + command->usage);
        void *symbol = dlsym(library, command->name);
        if (!symbol)
            throw UsageError(std::string("the library does not export ") + command->name);
        resolved.push_back({command, symbol, args});
    }
    return resolved;
}

} // namespace

// Exits with 0 on success, 1 when the library cannot be loaded and 2 for a usage error.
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
    // Also reached by "--library PATH" with no call after it.
    if (first >= argc) {
        printUsage(stderr);
        return 2;
    }
    // RTLD_NOW makes unresolved functions fail here instead of in the middle of a call.
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "mfcall: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    // resolve finishes before the loop body starts, but argument text is parsed inside each run. A
    // malformed number in the second call therefore surfaces after the first has run, and the
    // exception skips the remaining calls.
    try {
        // Everything is checked before the first call runs.
        for (const Call &call : resolve(library, splitCalls(argc, argv, first)))
            call.command->run(call.symbol, call.args);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "mfcall: %s\n", error.what());
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
