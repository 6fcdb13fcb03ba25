// mfcheck: the library checked on the machine it runs on, as a host loads
// it; a report that leads with the verdict and one last verdict line.
#include "checks.h"
#include "platform.h"
#include "reference_time.h"

#include <cstdio>
#include <ctime>
#include <fstream>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;

// The run's bound; a run with --com gets more for slow lines.
constexpr auto kRunBound = std::chrono::seconds(50);
// This replaces the shorter bound as soon as at least one --com is given, whichever groups are
// chosen.
constexpr auto kSerialBound = std::chrono::seconds(120);

struct GroupRun {
    const char *name;
    void (*run)(const Context &, Group &);
};

// Groups run in this order whatever order --groups lists them in, and a name given twice there
// still runs once. The names must match groupNames(), against which the option is checked.
const GroupRun kGroups[] = {{"library", checkLibrary}, {"time", checkTime},
                            {"delay", checkDelay},     {"client", checkClient},
                            {"mailbox", checkMailbox}, {"serial", checkSerial}};

bool wanted(const Options &options, const std::string &name)
{
    // Without --groups everything runs except serial, which needs a port from --com.
    if (options.groups.empty())
        return name != "serial" || !options.com.empty();
    for (const std::string &group : options.groups)
        if (group == name)
            return true;
    return false;
}

std::string timeNow()
{
    const Fields f = utcFields(std::time(nullptr));
    return strf("%04d-%02d-%02d %02d:%02d:%02d UTC", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
}

// Sets the zone, loads the host's modules and the library, runs the groups and prints the report.
// Returns 0 when all groups passed, 1 when one did not, 2 for a bad zone and 3 when the setup
// failed.
int run(const Options &options)
{
    std::string error;
    if (options.zone && !chooseZone(*options.zone, &error)) {
        std::fprintf(stderr, "mfcheck: --zone: %s\n", error.c_str());
        return 2;
    }
    const std::string path =
        options.library.empty() ? defaultLibrary(options.hostDir) : options.library;
    // These come before the library, so that it finds them already in the process, as it would in
    // the host.
    for (const std::string &module : options.preload)
        if (!preload(module, &error)) {
            std::fprintf(stderr, "mfcheck: cannot load %s: %s\n", module.c_str(), error.c_str());
            std::printf("mfcheck: FAILED, %s could not be loaded\n", module.c_str());
            return 3;
        }
    LoadedLibrary library;
    if (!loadLibrary(path, &library, &error)) {
        std::fprintf(stderr, "mfcheck: cannot load %s: %s\n", path.c_str(), error.c_str());
        std::printf("mfcheck: FAILED, the library %s could not be loaded\n", path.c_str());
        return 3;
    }
    const std::string scratch = makeScratch();
    if (scratch.empty()) {
        std::fprintf(stderr, "mfcheck: cannot make a scratch folder under the temporary folder\n");
        return 3;
    }
    // The clock starts after loading and setup, so a slow load takes nothing from the groups'
    // time.
    const Clock::time_point start = Clock::now();
    const Context context{options, library,
                          Deadline{start + (options.com.empty() ? kRunBound : kSerialBound)},
                          scratch};
    std::vector<Group> groups;
    const bool complete = library.missing.empty();
    // With exports missing, some table entries were never filled and calling them would be
    // invalid, so groups other than library are passed over.
    for (const GroupRun &group : kGroups) {
        if (!wanted(options, group.name) || (!complete && std::string(group.name) != "library"))
            continue;
        groups.emplace_back(group.name);
        // The reference to the last element holds only until the next emplace_back may move the
        // vector, which is long enough for this call.
        group.run(context, groups.back());
    }
    removeScratch(scratch);
    std::vector<std::string> header = {"mfcheck " MFCHECK_VERSION " on " + timeNow(),
                                       "library: " + library.file};
    if (!complete)
        header.push_back("the library lacks exports: only the library group ran");
    const std::string text = reportText(
        groups, header, options.verbose,
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    // Standard output gets the report first, so a report file that cannot be written costs only a
    // message and leaves the exit status unchanged.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (!options.reportFile.empty()) {
        std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            std::fprintf(stderr, "mfcheck: cannot write the report to %s\n",
                         options.reportFile.c_str());
    }
    return allPassed(groups) ? 0 : 1;
}

} // namespace
} // namespace mfcheck

int main(int argc, char **argv)
{
    using namespace mfcheck;
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "mfcheck: %s\n%s", error.what(), "Try 'mfcheck --help'.\n");
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    // The lambda refers to options in this frame, which outlives the call.
    return runWithApplication(argc, argv, [&options] { return run(options); });
}
