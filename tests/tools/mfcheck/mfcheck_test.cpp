// mfcheck as an integrator runs it: it passes against the library in the
// machine's zone and in named ones, on a serial line looped back through a
// pseudo-terminal, fails with the instant or offset of a fault injected by
// a stand-in library, and refuses bad command lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Each test starts mfcheck as a child process through runCheck and judges it by its exit status
// and by phrases in the text it leaves. Suites with parameters supply the argument lists, zones,
// faults and DLLs. Where a serial line is needed, a LoopedPty must be made first and outlive the
// run, because its thread carries the bytes while runCheck waits for the child. No run leaves
// state for the next: folder, environment and argument arrays are built anew for each one.
extern char **environ;

namespace {

// A file that cannot be opened gives an empty string, which runCheck relies on to tell that no
// report was written.
std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    return text.str();
}

struct CheckRun {
    // Stays -1 when the program could not be started, which no test expects as a status.
    int status = -1;
    std::string report; // the --report file
};

// mfcheck with args, its environment changed by env ("NAME=value", or
// "NAME" to remove it); stdout and stderr go to files beside the report.
CheckRun runCheck(std::vector<std::string> args, const std::vector<std::string> &env = {})
{
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/mfcheck-test-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string report = std::string(folder) + "/report.txt";
    const std::string output = std::string(folder) + "/output.txt";
    args.insert(args.begin(), {MFCHECK, "--report", report});
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The name is compared together with its "=", so a change to "TZ" drops "TZ=UTC" but
        // leaves "TZDIR=/x" alone. A change without "=" is taken whole, since substr then gets
        // npos.
        for (const std::string &change : env)
            replaced = replaced || entry.rfind(change.substr(0, change.find('=')) + "=", 0) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    // Only changes with a "=" are added; a bare name has done its work by being left out above. A
    // variable that was not inherited is added here too.
    for (const std::string &change : env)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    // These hold pointers into the strings of args and environment, so neither vector may change
    // between here and the spawn. Each list ends in the null pointer that posix_spawn needs.
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: descriptor 1 becomes the file, then 2 becomes a
    // copy of 1. The other way round, stderr would go to the test's own stdout.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    CheckRun run;
    if (posix_spawn(&pid, MFCHECK, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal gets 128 plus its number, so an abort (6) gives 134 and
        // cannot pass for one of the exit statuses 0 to 3 the tests expect.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.report = fileText(report);
    // Without a report, what the program printed takes its place, so the tests can look for a
    // message in one field whichever way it came.
    if (run.report.empty())
        run.report = fileText(output);
    unlink(report.c_str());
    unlink(output.c_str());
    // rmdir removes only an empty folder, so both files have to go first.
    rmdir(folder);
    return run;
}

std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// The far end of a pseudo-terminal pair looped back, as a plug joins TX to
// RX; or, with two pairs, each end's bytes relayed to the other.
class LoopedPty {
public:
    explicit LoopedPty(bool pair)
    {
        for (int i = 0; i < (pair ? 2 : 1); ++i) {
            char name[128];
            int slave = -1;
            if (openpty(&masters_[i], &slave, name, nullptr, nullptr) != 0)
                return;
            // Only the path is needed, since mfcheck opens the device by name.
            close(slave);
            paths_.push_back(name);
        }
        // Started last, when masters_ is filled in. If openpty fails, the constructor returns
        // before this and relay_ stays unjoinable, which the destructor checks for.
        relay_ = std::thread([this, pair] { loop(pair); });
    }
    ~LoopedPty()
    {
        // The order matters: the thread must have ended before the descriptors are closed, or it
        // could use a closed one. It sees the flag within about one poll timeout, 50 ms.
        stop_ = true;
        if (relay_.joinable())
            relay_.join();
        for (int fd : masters_)
            if (fd >= 0)
                close(fd);
    }
    std::vector<std::string> com() const
    {
        std::vector<std::string> args;
        for (const std::string &path : paths_)
            args.insert(args.end(), {"--com", path + ",9600,8N1"});
        return args;
    }

private:
    // Reads the first master only. With one pair the bytes go back into it; with two they go to
    // the second master, so what is written to the first device arrives at the second.
    void loop(bool pair)
    {
        char buffer[4096];
        while (!stop_) {
            pollfd p{masters_[0], POLLIN, 0};
            // While nobody has the device open, Linux reports a hang-up without POLLIN; the loop
            // carries on, so mfcheck may open the line later.
            if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = read(masters_[0], buffer, sizeof buffer);
            if (n > 0 && write(masters_[pair ? 1 : 0], buffer, size_t(n)) != n)
                return;
        }
    }

    // -1 marks an end that was not opened, which the destructor skips.
    int masters_[2] = {-1, -1};
    std::vector<std::string> paths_;
    std::atomic<bool> stop_{false};
    std::thread relay_;
};

const std::string kLibrary = MF_LIBRARY;

class Zone : public testing::TestWithParam<const char *> {};

TEST_P(Zone, EveryGroupPasses)
{
    const std::string zone = GetParam();
    // For the machine's own zone TZ is removed, not set to nothing: an empty TZ would mean UTC.
    const CheckRun run = runCheck({"--library", kLibrary}, {zone.empty() ? "TZ" : "TZ=" + zone});
    EXPECT_EQ(run.status, 0) << run.report;
    // rfind with position 0 tests for a prefix, so the line may go on after these words.
    EXPECT_EQ(firstLine(run.report).rfind("mfcheck: PASSED, every check of 5 groups", 0), 0u)
        << run.report;
    EXPECT_NE(run.report.find("100000 random stamps"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("64 KiB echo: 65536 of 65536 bytes"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Zones, Zone,
                         testing::Values("", "America/New_York", "Europe/Berlin", "Asia/Tokyo"),
                         [](const auto &param) {
                             // Test names may hold only letters, digits and underscores, and not
                             // be empty: "America/New_York" becomes America_New_York, and the
                             // empty zone "machine".
                             std::string name = *param.param ? param.param : "machine";
                             for (char &c : name)
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

class Serial : public testing::TestWithParam<bool> {};

TEST_P(Serial, BytesArriveExactly)
{
    LoopedPty line(GetParam());
    std::vector<std::string> args = {"--library", kLibrary, "--groups", "serial"};
    for (const std::string &a : line.com())
        args.push_back(a);
    const CheckRun run = runCheck(args);
    EXPECT_EQ(run.status, 0) << run.report;
    EXPECT_NE(run.report.find("getFromCom 1000 of 1000 bytes"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("comClear with 100 bytes waiting, then comByteAvailable 0"),
              std::string::npos)
        << run.report;
}

INSTANTIATE_TEST_SUITE_P(Ends, Serial, testing::Values(false, true),
                         [](const auto &param) { return param.param ? "TwoEnds" : "LoopBack"; });

// name is both the value of MF_FAULT and the test's name. group is the mfcheck group that must
// notice it, which can differ: the tcp fault shows in client.
struct Fault {
    const char *name;
    const char *group;
    const char *where; // what the report must say the difference is
};

void PrintTo(const Fault &fault, std::ostream *out) { *out << fault.name; }

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, FailTheirGroupAtTheirInstant)
{
    const Fault &fault = GetParam();
    LoopedPty line(false);
    std::vector<std::string> args = {"--library", MF_FAULT_LIBRARY, "--groups",
                                     std::string("library,") + fault.group};
    if (std::string(fault.group) == "serial")
        for (const std::string &a : line.com())
            args.push_back(a);
    // The zone is fixed because the expected text of the time fault quotes New York's change of
    // March 2010.
    const CheckRun run = runCheck(args, {std::string("MF_FAULT=") + fault.name, "TZ=America/New_York"});
    EXPECT_EQ(run.status, 1) << run.report;
    EXPECT_EQ(firstLine(run.report).rfind(std::string("mfcheck: FAILED in ") + fault.group + ":", 0),
              0u)
        << run.report;
    EXPECT_NE(run.report.find(fault.where), std::string::npos) << run.report;
    // The stand-in forwards every export of the list.
    EXPECT_NE(run.report.find("exports: 41 of 41"), std::string::npos) << run.report;
}

INSTANTIATE_TEST_SUITE_P(
    Injected, Faults,
    testing::Values(
        Fault{"time", "time",
              "time: GetTime(1268550000), 2010-03-14 07:00:00 UTC\n"
              "      library: 2010-03-14 01:59:59; system: 2010-03-14 03:00:00\n"
              "      rule: EDT, UTC-04:00, summer time, in force from 2010-03-14 07:00:00 UTC "
              "(before: EST, UTC-05:00, standard time)"},
        Fault{"serial", "serial", "serial: getFromCom, byte offset 500\n"},
        Fault{"tcp", "client", "client: the 64 KiB echo, byte offset 1000\n"}),
    [](const auto &param) { return std::string(param.param.name); });

#ifdef MF_TEST_DLLS
struct PortDll {
    const char *file;  // under the decoder tests' DLL folder
    const char *shown; // the report's line on it, after "port code in <path>: "
};

void PrintTo(const PortDll &dll, std::ostream *out) { *out << dll.file; }

class PortCode : public testing::TestWithParam<PortDll> {};

// --module reads the port class's own code in a host's DLL.
TEST_P(PortCode, NamesTheConventionItsBytesAvailableShows)
{
    const std::string file = std::string(MF_TEST_DLLS) + "/" + GetParam().file;
    const CheckRun run = runCheck({"--library", kLibrary, "--groups", "library", "--module", file});
    EXPECT_EQ(run.status, 0) << run.report;
    // The closing newline makes the whole rest of the line match, not just its beginning.
    EXPECT_NE(run.report.find("port code in " + file + ": " + GetParam().shown + "\n"),
              std::string::npos)
        << run.report;
}

INSTANTIATE_TEST_SUITE_P(
    Dlls, PortCode,
    testing::Values(
        PortDll{"new-port/ports.dll", "Win_QextSerialPort::bytesAvailable(): MinGW GCC 4.7 and "
                                      "later (thiscall member functions)"},
        PortDll{"old-port/ports.dll", "Win_QextSerialPort::bytesAvailable(): MinGW GCC 3.4 to 4.6 "
                                      "(this on the stack, the caller pops)"},
        PortDll{"unrelated/unrelated.dll",
                "no port class's bytesAvailable() among its exports: cannot tell"}),
    [](const auto &param) {
        // The file names hold characters a test name cannot, so the folder decides: "unrelated"
        // first, then an initial n for new-port, and old-port is what remains.
        std::string name = param.param.file;
        return name.substr(0, name.find('/')) == "unrelated" ? std::string("NoPortClass")
               : name[0] == 'n'                              ? std::string("Gcc47AndLater")
                                                             : std::string("BeforeGcc47");
    });

// The program itself serves as the file that is no DLL. The suite above runs as Dlls/PortCode, so
// this plain test can share its name.
TEST(PortCode, AFileThatIsNoImageFailsTheLibraryGroup)
{
    const CheckRun run = runCheck({"--library", kLibrary, "--groups", "library", "--module", MFCHECK});
    EXPECT_EQ(run.status, 1) << run.report;
    EXPECT_NE(run.report.find(std::string("port code in ") + MFCHECK + ": "), std::string::npos)
        << run.report;
}
#endif

struct Refusal {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *message;
};

void PrintTo(const Refusal &refusal, std::ostream *out) { *out << refusal.name; }

class CommandLine : public testing::TestWithParam<Refusal> {};

TEST_P(CommandLine, ExitsWithItsStatus)
{
    const Refusal &r = GetParam();
    const CheckRun run = runCheck(r.args);
    EXPECT_EQ(run.status, r.status) << run.report;
    EXPECT_NE(run.report.find(r.message), std::string::npos) << run.report;
}

// Status 2 goes with a command line that is refused, 3 with a library that cannot be loaded. In
// "time,clock" one unknown name is enough to refuse the list, and 9601 is a baud rate just off a
// valid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        Refusal{"unknown", {"--frobnicate"}, 2, "unknown option '--frobnicate'"},
        Refusal{"group", {"--groups", "time,clock"}, 2, "no group 'clock'"},
        Refusal{"send", {"--send", "0103"}, 2, "--send goes with --tcp"},
        Refusal{"serial", {"--groups", "serial"}, 2, "the serial group needs --com"},
        Refusal{"com", {"--com", "/dev/ttyS0,9601,8N1"}, 2, "--com wants DEVICE,BAUD,FRAME"},
        Refusal{"missing", {"--library", "/nonexistent/libMacroFunction.so.1"}, 3,
                "could not be loaded"},
        Refusal{"preload", {"--load", "/nonexistent/libplugin.so"}, 3, "could not be loaded"},
        Refusal{"help", {"--help"}, 0, "Exit status: 0 every check passed"}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
