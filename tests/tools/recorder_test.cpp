// The call recorder in a host's folder: a temporary folder holds copies of
// the recorder and of the real library under its new name, with the
// settings each case needs. Each case loads it in a child process of its
// own, which makes its calls, checks their results against the real
// library's and reports back through a pipe.
#include "export_kinds.h"
#include "record_queue.h"
#include "record_text.h"
#include "mfhost_run.h"
#include "record_match.h"
#include "settings.h"

#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream(path) << text;
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

int countOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A host's folder with the recorder in place of the library.
class HostFolder {
public:
    explicit HostFolder(const std::string &settings, bool withReal = true)
    {
        char name[] = "/tmp/mfrecorder-XXXXXX";
        dir_ = mkdtemp(name);
        fs::copy_file(fs::path(MF_RECORDER_DIR) / "libMacroFunction.so.1", dir_ / "libMacroFunction.so.1");
        if (withReal)
            fs::copy_file(fs::path(MF_RECORDER_DIR) / "libMacroFunction-real.so.1",
                          dir_ / "libMacroFunction-real.so.1");
        if (!settings.empty())
            writeFile(dir_ / mfrecorder::kSettingsName, settings);
    }
    ~HostFolder() { fs::remove_all(dir_); }

    const fs::path &dir() const { return dir_; }
    fs::path library() const { return dir_ / "libMacroFunction.so.1"; }
    std::string record(const std::string &name = mfrecorder::kDefaultRecordName) const
    {
        return readFile(dir_ / name);
    }

private:
    fs::path dir_;
};

struct ChildReport {
    int status = -1; // the child's exit status; -1 killed or not exited
    std::string text;
};

// Runs body in a child process; what it returns comes back as the text.
// Only a hang reaches the deadline. The child ends with exit, which makes the
// recorder write what it holds, or with _exit where body unloads it itself
// (LeakSanitizer's exit check cannot work in a user namespace of its own).
ChildReport inChild(const std::function<std::string()> &body, bool quickExit = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string text = body();
        const ssize_t ignored = write(fds[1], text.data(), text.size());
        (void)ignored;
        close(fds[1]);
        if (quickExit)
            _exit(0);
        std::exit(0);
    }
    close(fds[1]);
    ChildReport report;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        report.text.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return report;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    report.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return report;
}

template <typename Fn> Fn find(void *library, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

// SWAPB through the recorder count times; the text names each wrong result.
std::string swapMany(void *library, int count, int32_t base)
{
    const auto swapb = find<MF_SWAPB_FN>(library, "SWAPB");
    std::string wrong;
    for (int i = 0; i < count; ++i) {
        const int32_t v = base + i;
        const int32_t expected = static_cast<int32_t>((static_cast<uint32_t>(v) << 8) | ((v >> 8) & 0xFF));
        if (swapb(v) != expected)
            wrong += "SWAPB(" + std::to_string(v) + ") wrong\n";
    }
    return wrong;
}

// Calls SWAPB(base), SWAPB(base + 1), ... until one of them is in the record
// at path: the queue may still be full of calls made before.
bool recordedSoon(void *library, const fs::path &path, int32_t base)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int32_t v = base; std::chrono::steady_clock::now() < deadline; ++v) {
        if (!swapMany(library, 1, v).empty())
            return false;
        for (int i = 0; i < 50; ++i) {
            if (has(readFile(path), "SWAPB(" + std::to_string(v) + " ("))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return false;
}

std::string run(const std::string &command, int *status)
{
    std::string output;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    const int s = pclose(pipe);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return output;
}

// ---- The recorder's surface ------------------------------------------------

TEST(RecorderSurface, KindsTableFollowsTheExportList)
{
    std::ifstream list(MF_EXPORT_LIST_PATH);
    std::string line;
    int index = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        int ordinal = 0;
        std::string name, subsystem;
        words >> ordinal >> name >> subsystem;
        ASSERT_LT(index, mfrecorder::kExportKindCount) << name;
        const auto &k = mfrecorder::kExportKinds[index++];
        EXPECT_EQ(name, k.name) << "ordinal " << ordinal;
        std::string group = mfrecorder::groupName(k.group);
        if (group == "client" || group == "mailbox")
            group = "ethernet";
        EXPECT_EQ(subsystem, group) << name;
    }
    EXPECT_EQ(index, mfrecorder::kExportKindCount);
}

TEST(RecorderSurface, ExportsTheListedNamesAndNeedsTheRealLibrary)
{
    int status = 0;
    const std::string symbols =
        run(std::string("nm -D --defined-only --format=posix '") + MF_RECORDER_DIR + "/libMacroFunction.so.1'",
            &status);
    std::set<std::string> names;
    std::istringstream in(symbols);
    std::string line;
    while (std::getline(in, line))
        names.insert(line.substr(0, line.find(' ')));
    std::set<std::string> listed;
    for (const auto &k : mfrecorder::kExportKinds)
        listed.insert(k.name);
    EXPECT_EQ(names, listed);
    const std::string dynamic =
        run(std::string("readelf -d '") + MF_RECORDER_DIR + "/libMacroFunction.so.1'", &status);
    EXPECT_TRUE(has(dynamic, "[libMacroFunction-real.so.1]")) << dynamic;
    EXPECT_TRUE(has(dynamic, "[$ORIGIN]")) << dynamic;
}

TEST(RecorderSurface, WithoutTheRealLibraryItDoesNotLoad)
{
    HostFolder folder("", false);
    const auto report = inChild([&] {
        void *library = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        return library ? std::string("loaded") : std::string(dlerror());
    });
    EXPECT_TRUE(has(report.text, "libMacroFunction-real.so.1")) << report.text;
    EXPECT_FALSE(fs::exists(folder.dir() / mfrecorder::kDefaultRecordName));
    const auto host = mfhost_test::runMfhost({"--library", folder.library().string()});
    EXPECT_EQ(host.status, 3) << host.output;
}

// ---- Settings --------------------------------------------------------------

TEST(RecorderSettings, KeysCommentsAndRefusedLines)
{
    const auto s = mfrecorder::parseSettings("# a comment\n"
                                             "file = calls.txt   # beside the recorder\n"
                                             "groups = serial, client\n"
                                             "bytes = 16\n"
                                             "size = 2M\n"
                                             "keep = 0\n"
                                             "bytes = 100000\n"
                                             "colour = red\n"
                                             "no equals sign\n",
                                             "/host");
    EXPECT_EQ(s.file, "/host/calls.txt");
    EXPECT_EQ(s.groups, 1u << static_cast<int>(mfrecorder::Group::Serial) |
                            1u << static_cast<int>(mfrecorder::Group::Client) |
                            1u << static_cast<int>(mfrecorder::Group::Frame));
    EXPECT_EQ(s.bytes, 16);
    EXPECT_EQ(s.size, 2 << 20);
    EXPECT_EQ(s.keep, 0);
    ASSERT_EQ(s.problems.size(), 3u);
    EXPECT_EQ(s.problems[0], "line 7 ignored: bytes = 100000");

    const auto defaults = mfrecorder::parseSettings("", "/host");
    EXPECT_EQ(defaults.file, std::string("/host/") + mfrecorder::kDefaultRecordName);
    EXPECT_EQ(defaults.groups, 0x3Fu);
    for (const char *path : {"/var/log/r.txt", "C:\\logs\\r.txt", "\\\\server\\share\\r.txt"})
        EXPECT_EQ(mfrecorder::parseSettings(std::string("file = ") + path + "\n", "/host").file, path);
    EXPECT_EQ(mfrecorder::parseSettings("file = logs\\r.txt\n", "/host").file, "/host/logs\\r.txt");
}

// ---- What a record line shows ----------------------------------------------

TEST(RecorderLines, ArgumentsResultsAndWrittenBytesAsAMacroWriterReadsThem)
{
    HostFolder folder("bytes = 8\n");
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        const uint8_t frame[] = {1, 3, 0, 0, 0, 2, 0xC4, 0x0B, 9, 10};
        uint8_t hex[] = "1A";
        uint8_t text[48] = {};
        int32_t f[6] = {};
        std::string wrong;
        if (find<MF_CRC_FN>(lib, "CRC")(frame, 6) != 3012)
            wrong += "CRC\n";
        find<MF_ADDSUM_FN>(lib, "ADDSUM")(frame, 0x1000A);
        find<MF_XORSUM_FN>(lib, "XORSUM")(nullptr, 4);
        if (find<MF_ASCII2HEX_FN>(lib, "ASCII2HEX")(hex, 2) != 0x1A)
            wrong += "ASCII2HEX\n";
        find<MF_DEC2ASCII_FN>(lib, "DEC2ASCII")(text, 42, 4);
        find<MF_FLOAT2ASCII_FN>(lib, "FLOAT2ASCII")(text, 1.5f);
        find<MF_GetTime_FN>(lib, "GetTime")(0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        find<MF_InitEthernet_FN>(lib, "InitEthernet")(nullptr, 502);
        find<MF_comByteAvailable_FN>(lib, "comByteAvailable")(nullptr, nullptr, 7);
        return wrong;
    });
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.text, "");
    const std::string record = folder.record();
    const char *const expected[] = {
        "CRC(6 bytes 01 03 00 00 00 02, 6 (0x0006)) = 3012 (0x00000BC4) [",
        // Ten bytes read (the length's low 16 bits), eight shown.
        "ADDSUM(10 bytes 01 03 00 00 00 02 C4 0B ... (8 shown), 65546 (0x000A)) = ",
        "XORSUM(null, 4 (0x0004)) = 0 (0x00000000)",
        "ASCII2HEX(\"1A\", 2 (0x02)) = 26 (0x001A); text now \"\\x01\\x0A\" [",
        "DEC2ASCII(out, 42 (0x0000002A), 4 (0x00000004)) returned; wrote \"  42\" [",
        "FLOAT2ASCII(out, 1.5 (bits 0x3FC00000)) = 8 (0x00000008); wrote \"1.500000\" [",
        "GetTime(0 (0x00000000), &int, &int, &int, &int, &int, &int) returned; fields 1970 1 1 0 0 0 [",
        "InitEthernet(null, 502 (0x000001F6)) = 0 (0x00000000) [",
        "comByteAvailable(null, null, 7 (0x00000007)) = -1 (0xFFFFFFFF) [",
    };
    for (const char *line : expected)
        EXPECT_TRUE(has(record, line)) << line << "\n" << record;
    EXPECT_TRUE(std::regex_search(record, std::regex("\n20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                                     "\\d+\\.\\d{6} t\\d+ CRC\\(")))
        << record;
    EXPECT_TRUE(has(record, "# settings from " + (folder.dir() / mfrecorder::kSettingsName).string()));
    EXPECT_TRUE(has(record, "# zone "));
    EXPECT_TRUE(has(record, "# host's Qt conventions: none to judge"));
}

TEST(RecorderLines, GroupsLeftOutAreForwardedUnrecorded)
{
    HostFolder folder("groups = time\n");
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        std::string wrong = swapMany(lib, 3, 0x1234);
        find<MF_DELAY_FN>(lib, "DELAY")(0);
        return wrong;
    });
    EXPECT_EQ(report.text, "");
    const auto lines = callLines(folder.record());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(has(lines[0], "DELAY(0 (0x00000000)) returned")) << lines[0];
}

TEST(RecorderFiles, SizeLimitRotatesAndKeepsTheNewestOldRecords)
{
    HostFolder folder("file = calls.txt\nsize = 4096\nkeep = 2\n");
    const int calls = 400; // about 30 kB of lines
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        return lib ? swapMany(lib, calls, 0) : std::string(dlerror());
    });
    EXPECT_EQ(report.text, "");
    for (const char *name : {"calls.txt", "calls.txt.1", "calls.txt.2"}) {
        const std::string r = folder.record(name);
        EXPECT_EQ(r.rfind("# MacroFunction recorder ", 0), 0u) << name;
        EXPECT_LE(r.size(), 4096u + 512) << name;
    }
    EXPECT_FALSE(fs::exists(folder.dir() / "calls.txt.3"));
    // The newest lines are in the file itself, the oldest gone.
    EXPECT_TRUE(has(folder.record("calls.txt"), "SWAPB(399 (0x0000018F))"));
    EXPECT_FALSE(has(folder.record("calls.txt.2"), "SWAPB(0 (0x00000000))"));
}

// ---- The queue ------------------------------------------------------------

// Eight threads on a queue of 64 fill their shards and spill into the
// others while the writer takes: every call comes out once, and each
// thread's in the order it made them.
TEST(RecorderQueue, EachThreadsCallsComeOutOnceInOrderAcrossShards)
{
    static mfrecorder::RecordQueue queue;
    queue.reset(64);
    ASSERT_EQ(queue.capacity(), 64u);
    constexpr int threads = 8, each = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            mfrecorder::Entry e;
            e.thread = t;
            for (int i = 0; i < each; ++i) {
                e.args[0] = static_cast<uint64_t>(i);
                e.monoNs = std::chrono::steady_clock::now().time_since_epoch().count();
                while (!queue.push(e))
                    std::this_thread::yield();
            }
        });
    std::vector<int> next(threads, 0);
    std::string wrong;
    mfrecorder::Entry e;
    for (long taken = 0; taken < long{threads} * each;) {
        if (!queue.pop(e)) {
            std::this_thread::yield();
            continue;
        }
        ++taken;
        int &expected = next[static_cast<size_t>(e.thread)];
        if (e.args[0] != static_cast<uint64_t>(expected) && wrong.size() < 400)
            wrong += "thread " + std::to_string(e.thread) + ": call " + std::to_string(e.args[0]) + " after " +
                     std::to_string(expected - 1) + "\n";
        expected = static_cast<int>(e.args[0]) + 1;
    }
    for (std::thread &t : pool)
        t.join();
    EXPECT_EQ(wrong, "");
    EXPECT_FALSE(queue.pop(e));
}

// ---- Faults: the host's calls stay as they are -----------------------------

TEST(RecorderFaults, QueueOverflowFrom16ThreadsIsCountedAsLost)
{
    HostFolder folder("queue = 16\n");
    const int threads = 16, each = 2000;
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        std::vector<std::thread> pool;
        std::vector<std::string> wrong(threads);
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] { wrong[static_cast<size_t>(t)] = swapMany(lib, each, t * 100000); });
        std::string all;
        for (int t = 0; t < threads; ++t) {
            pool[static_cast<size_t>(t)].join();
            all += wrong[static_cast<size_t>(t)];
        }
        return all;
    });
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.text, "");
    const std::string record = folder.record();
    const long lost = countedIn(record, "# lost ");
    EXPECT_GT(lost, 0) << "sixteen threads outrun a queue of 16";
    EXPECT_EQ(static_cast<long>(callLines(record).size()) + lost, threads * each);
}

TEST(RecorderFaults, RemovedFolderCostsTheHostNothingAndIsToldOnceBack)
{
    HostFolder folder("file = logs/calls.txt\n");
    fs::create_directory(folder.dir() / "logs");
    const int during = 20000;
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        std::string wrong = swapMany(lib, 10, 0);
        fs::remove_all(folder.dir() / "logs");
        wrong += swapMany(lib, during, 1000);
        fs::create_directory(folder.dir() / "logs");
        if (!recordedSoon(lib, folder.dir() / "logs/calls.txt", 900000))
            wrong += "nothing recorded once the folder was back\n";
        return wrong;
    });
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.text, "");
    const std::string record = folder.record("logs/calls.txt");
    // Every call made once the folder was gone is in the new file or counted
    // as lost or not written.
    const long unwritten = countedIn(record, "# ") + countedIn(record, "# lost ");
    EXPECT_GE(static_cast<long>(callLines(record).size()) + unwritten, during) << record.substr(0, 3000);
    EXPECT_EQ(record.rfind("# MacroFunction recorder ", 0), 0u);
}

bool writeText(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// A mount namespace of the child's own (with a user namespace where it is
// not root), with a small tmpfs on dir.
bool smallTmpfs(const fs::path &dir)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("mfrecorder", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=65536") == 0;
}

bool full(const fs::path &dir)
{
    struct statvfs s{};
    return statvfs(dir.c_str(), &s) == 0 && s.f_bavail == 0;
}

TEST(RecorderFaults, FullFileSystemCostsTheHostNothingAndIsToldOnceThereIsRoom)
{
    // A short queue: what it holds when room comes back must fit.
    HostFolder folder("file = logs/calls.txt\nqueue = 64\n");
    const fs::path logs = folder.dir() / "logs";
    fs::create_directory(logs);
    const auto report = inChild([&] {
        if (!smallTmpfs(logs))
            return std::string("skip");
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        std::string wrong;
        // Lines of about 100 bytes fill 64 KiB within a few thousand calls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int base = 0;
        while (!full(logs) && std::chrono::steady_clock::now() < deadline) {
            wrong += swapMany(lib, 1000, base);
            base += 1000;
        }
        if (!full(logs))
            return std::string("the file system never filled");
        wrong += swapMany(lib, 1000, base);
        // Room again: the record starts over.
        if (truncate((logs / "calls.txt").c_str(), 0) != 0)
            return std::string("cannot truncate");
        if (!recordedSoon(lib, logs / "calls.txt", 7000000))
            wrong += "nothing recorded once there was room\n";
        dlclose(lib);
        return wrong + "\n" + readFile(logs / "calls.txt");
    }, true);
    if (report.text == "skip")
        GTEST_SKIP() << "no mount namespace of the test's own here (unshare, mount tmpfs)";
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.text.rfind("\n", 0), 0u) << report.text.substr(0, 400);
    const std::string record = report.text;
    EXPECT_TRUE(has(record, "lines could not be written")) << record.substr(0, 2000);
    EXPECT_TRUE(has(record, "No space left on device")) << record.substr(0, 2000);

}

TEST(RecorderFaults, ForkedChildRecordsNothingAndDoesNotHang)
{
    HostFolder folder("");
    const auto report = inChild([&] {
        void *lib = dlopen(folder.library().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::string(dlerror());
        std::string wrong = swapMany(lib, 99, 0);
        // The writer idle, as it is most of the time.
        if (!recordedSoon(lib, folder.dir() / mfrecorder::kDefaultRecordName, 99))
            return std::string("nothing recorded before the fork");
        const pid_t child = fork();
        if (child == 0) {
            const std::string childWrong = swapMany(lib, 100, 0x00777700);
            std::exit(childWrong.empty() ? 0 : 1); // runs the recorder's unload
        }
        int status = -1;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            wrong += "the forked child failed\n";
        wrong += swapMany(lib, 100, 1000);
        return wrong;
    });
    ASSERT_EQ(report.status, 0);
    EXPECT_EQ(report.text, "");
    const std::string record = folder.record();
    EXPECT_EQ(callLines(record).size(), 200u);
    EXPECT_FALSE(has(record, "(0x007777")) << "the child wrote into the parent's record";
    EXPECT_EQ(countOf(record, "# MacroFunction recorder "), 1);
}

// ---- The reference host's demo with the recorder in place ------------------

TEST(RecorderDemo, EveryTranscriptCallIsRecordedInOrderWithItsArgumentsAndResult)
{
    HostFolder folder("");
    const auto host = mfhost_test::runMfhost({"--library", folder.library().string()});
    ASSERT_EQ(host.status, 0) << host.output;
    EXPECT_FALSE(has(host.output, "FAILED")) << host.output;
    const std::string record = folder.record();
    const mfhost::RecordMatch match = mfhost::matchRecord(host.output, record);
    EXPECT_GE(match.transcriptCalls, 30) << host.output;
    for (const std::string &problem : match.problems)
        ADD_FAILURE() << problem;

    // The reader: the RTU exchange with both CRCs checked, and a replay
    // that finds every value and time call as it was.
    int status = 0;
    const std::string record_path = (folder.dir() / mfrecorder::kDefaultRecordName).string();
    const std::string exchanges = run(std::string(MF_MFRECORD_PATH) + " --exchanges " + record_path, &status);
    EXPECT_EQ(status, 0) << exchanges;
    EXPECT_TRUE(has(exchanges, "port 0  sendToCom\n    request 8 bytes 01 03 00 00 00 02 C4 0B (CRC ok)\n"
                               "    reply   9 bytes 01 03 04 12 34 34 32 29 90 after "))
        << exchanges;
    EXPECT_TRUE(std::regex_search(exchanges, std::regex("29 90 after \\d+\\.\\d ms \\(CRC ok\\)"))) << exchanges;
    EXPECT_TRUE(has(exchanges, "client  writeEthernet\n    request 12 bytes 00 01 00 00 00 06 01 03 00 00 00 02"))
        << exchanges;

    const std::string library = std::string(" --library ") + MF_LIBRARY_PATH + " ";
    const std::string same = run(std::string(MF_MFRECORD_PATH) + " --replay" + library + record_path, &status);
    EXPECT_EQ(status, 0) << same;
    EXPECT_TRUE(std::regex_search(same, std::regex("mfrecord: 0 of [1-9]\\d* calls made again differ"))) << same;
    EXPECT_TRUE(has(same, "time functions: recorded in zone ")) << same;

    // One result changed by hand.
    const std::string changed = std::regex_replace(record, std::regex("\\) = 1234 \\(0x000004D2\\)"),
                                                   ") = 1243 (0x000004DB)");
    ASSERT_NE(changed, record);
    writeFile(folder.dir() / "changed.txt", changed);
    const std::string differs =
        run(std::string(MF_MFRECORD_PATH) + " --replay" + library + (folder.dir() / "changed.txt").string(), &status);
    EXPECT_EQ(status, 1) << differs;
    EXPECT_TRUE(has(differs, "BCD2BIN(4660 (0x00001234))\n    recorded 1243 (0x000004DB)\n"
                             "    now      1234 (0x000004D2)"))
        << differs;
    EXPECT_TRUE(std::regex_search(differs, std::regex("mfrecord: 1 of \\d+ calls made again differ"))) << differs;
}

TEST(RecorderReader, FiltersAndRefusals)
{
    char name[] = "/tmp/mfrecord-XXXXXX";
    const fs::path dir = mkdtemp(name);
    const std::string path = (dir / "record.txt").string();
    writeFile(path, "# hand-made\n"
                    "2027-01-04 10:00:00.000 1.000000 t7 SWAPB(4660 (0x00001234)) = 1192978 (0x00123412) [0.1 us]\n"
                    "2027-01-04 10:00:01.000 2.000000 t8 DELAY(0 (0x00000000)) returned [1.0 us]\n"
                    "2027-01-04 10:00:02.500 3.500000 t7 CurrentTime() = 1 (0x00000001) [0.1 us]\n");
    int status = 0;
    const std::string mf = MF_MFRECORD_PATH;
    struct Case {
        std::string options;
        std::vector<std::string> shown;
    };
    for (const Case &c : {Case{"", {"SWAPB", "DELAY", "CurrentTime"}}, Case{"--thread t8", {"DELAY"}},
                          Case{"--thread 7,8 --group value", {"SWAPB"}},
                          Case{"--from 10:00:01 --to 10:00:02.000", {"DELAY"}},
                          Case{"--to 10:00:02", {"SWAPB", "DELAY", "CurrentTime"}},
                          Case{"--from '2027-01-04 10:00:00.500'", {"DELAY", "CurrentTime"}}}) {
        const std::string out = run(mf + " " + c.options + " " + path, &status);
        EXPECT_EQ(status, 0) << c.options;
        for (const char *call : {"SWAPB", "DELAY", "CurrentTime"})
            EXPECT_EQ(has(out, std::string(call) + "("),
                      std::find(c.shown.begin(), c.shown.end(), call) != c.shown.end())
                << c.options << ": " << call << "\n" << out;
        EXPECT_TRUE(has(out, "mfrecord: " + std::to_string(c.shown.size()) + " of 3 calls shown")) << out;
    }
    // The time since the first call shown.
    EXPECT_TRUE(has(run(mf + " " + path, &status), "+2500.000 ms  t7 CurrentTime()"));

    // A wrong CRC in a reply fails the exchanges' check.
    const std::string lines =
        "# hand-made\n"
        "2027-01-04 10:00:00.000 1.000000 t1 sendToCom(set, null, 0 (0x00000000), 8 bytes 01 03 00 00 00 02 "
        "C4 0B, 8 (0x00000008)) = 1 (0x00000001) [10.0 us]\n"
        "2027-01-04 10:00:00.050 1.050000 t1 getFromCom(set, null, 0 (0x00000000), out) = 9 (0x00000009); "
        "stored 9 bytes 01 03 04 12 34 34 32 29 91 [4.0 us]\n";
    writeFile(dir / "bad.txt", lines);
    std::string out = run(mf + " --exchanges " + (dir / "bad.txt").string(), &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(has(out, "after 50.0 ms (CRC wrong: the frame carries 0x9129, its bytes give 0x9029)")) << out;

    struct Refusal {
        std::string args;
        int status;
        const char *says;
    };
    for (const Refusal &r : {Refusal{"--group colour " + path, 2, "not a group list"},
                             Refusal{"--bogus " + path, 2, "unknown argument"}, Refusal{"", 2, "no record given"},
                             Refusal{"/nonexistent/record.txt", 3, "cannot read the record"},
                             Refusal{"--replay --library /nonexistent/lib.so " + path, 3, "cannot load the library"}}) {
        out = run(mf + " " + r.args, &status);
        EXPECT_EQ(status, r.status) << r.args << "\n" << out;
        EXPECT_TRUE(has(out, r.says)) << r.args << "\n" << out;
    }
    fs::remove_all(dir);
}

} // namespace
