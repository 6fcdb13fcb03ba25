// mfhost: a reference host for the MacroFunction library. It loads the
// library by path, resolves every export by name, runs a Qt application on
// this thread and a macro on another, owns two serial ports and a state
// record whose mailbox a thread of its own answers for its Ethernet server.
#include "errors.h"
#include "exports.h"
#include "host.h"
#include "options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace mfhost;
    HostOptions options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "mfhost: %s\n(mfhost --help lists the options)\n", error.what());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    try {
        const Library library(options.library);
        QCoreApplication app(argc, argv);
        return runHost(app, options, library);
    } catch (const StartError &error) {
        std::fprintf(stderr, "mfhost: %s\n", error.what());
        return 3;
    }
}
