// mfcheck: the library checked on the machine it runs on, as a host loads
// it; a report that leads with the verdict and one last verdict line.
#include "checks.h"

#include <QCoreApplication>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;

// The run's bound; a run with --com gets more for slow lines.
constexpr auto kRunBound = std::chrono::seconds(50);
constexpr auto kSerialBound = std::chrono::seconds(120);

struct GroupRun {
    const char *name;
    void (*run)(const Context &, Group &);
};

const GroupRun kGroups[] = {{"library", checkLibrary}, {"time", checkTime},
                            {"delay", checkDelay},     {"client", checkClient},
                            {"mailbox", checkMailbox}, {"serial", checkSerial}};

bool wanted(const Options &options, const std::string &name)
{
    if (options.groups.empty())
        return name != "serial" || !options.com.empty();
    for (const std::string &group : options.groups)
        if (group == name)
            return true;
    return false;
}

// A folder of the run's own under the system's temporary one.
std::string makeScratch()
{
    const char *temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/mfcheck-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeScratch(const std::string &scratch)
{
    for (const char *name : {"tcpwrite", "tcpread"})
        unlink((scratch + "/" + name).c_str());
    rmdir(scratch.c_str());
}

std::string timeNow()
{
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

int run(const Options &options)
{
    if (options.zone)
        setenv("TZ", options.zone->c_str(), 1);
    const std::string path =
        options.library.empty() ? defaultLibrary(options.hostDir) : options.library;
    LoadedLibrary library;
    std::string error;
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
    const Clock::time_point start = Clock::now();
    const Context context{options, library,
                          Deadline{start + (options.com.empty() ? kRunBound : kSerialBound)},
                          scratch};
    std::vector<Group> groups;
    const bool complete = library.missing.empty();
    for (const GroupRun &group : kGroups) {
        if (!wanted(options, group.name) || (!complete && std::string(group.name) != "library"))
            continue;
        groups.emplace_back(group.name);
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
    // The mailbox group runs the host's Ethernet server, whose event loop
    // needs an application object.
    QCoreApplication application(argc, argv);
    return run(options);
}
