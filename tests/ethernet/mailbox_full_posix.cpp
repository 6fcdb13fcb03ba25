// ServerwriteEthernet on a file system that cannot take the whole message:
// each case runs in a child process of its own, which confines itself (a
// small tmpfs of its own mount namespace as the current directory, or a
// file size limit) and reports back through a pipe.
#include "ethernet/mailbox_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace mftest;

constexpr int kRoom = 16 * 1024;

bool writeText(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                   static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// As root a mount namespace alone; otherwise a user namespace as well, with
// this user mapped to itself so that it may create files there.
bool enterOwnMountNamespace()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here reaches the machine's own namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The directory is entered again once mounted on: the old current directory
// is the one beneath the mount.
bool smallTmpfs(const char *dir)
{
    const std::string options = "size=" + std::to_string(kRoom);
    return enterOwnMountNamespace() &&
           ::mount("mftest", dir, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0 &&
           ::chdir(dir) == 0;
}

// A write past the limit fails with EFBIG instead of raising SIGXFSZ.
bool fileSizeLimit(const char *dir)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = kRoom;
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
           ::chdir(dir) == 0;
}

struct Confinement {
    const char *name;
    const char *unavailable; // the skip message
    bool (*enter)(const char *dir);
};

const Confinement kConfinements[] = {
    {"SmallTmpfs", "no mount namespace of the test's own here (unshare, mount tmpfs)", smallTmpfs},
    {"FileSizeLimit", "no file size limit here (setrlimit RLIMIT_FSIZE)", fileSizeLimit},
};

struct Report {
    bool confined = false;
    int error = 0;
    CutWrite cut;
};

// In the child: only the calling thread lives on, and it leaves with _exit.
Report runConfined(const Confinement &c, const std::string &dir)
{
    Report report;
    report.confined = c.enter(dir.c_str());
    report.error = errno;
    if (report.confined)
        report.cut = writeMoreThanTheFileTakes();
    return report;
}

std::optional<Report> reportOfChild(const Confinement &c, const std::string &dir)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        const Report report = runConfined(c, dir);
        const bool sent = ::write(fds[1], &report, sizeof report) == sizeof report;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Report report;
    const bool got = child > 0 && ::read(fds[0], &report, sizeof report) == sizeof report;
    ::close(fds[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!got)
        return std::nullopt;
    return report;
}

void PrintTo(const Confinement &c, std::ostream *out) { *out << c.name; }

class MailboxFull : public ::testing::TestWithParam<Confinement> {
protected:
    TemporaryCurrentDir dir;
};

// The wait alone lasts at least 2.01 s: a result before that was given
// without raising the request.
TEST_P(MailboxFull, AWriteThatTheFileCannotTakeWhollyGivesMinusOneWithoutRaisingTheRequest)
{
    const QString full = dir.file("full");
    ASSERT_TRUE(QDir().mkdir(full));
    const std::optional<Report> report =
        reportOfChild(GetParam(), QFile::encodeName(full).toStdString());
    ASSERT_TRUE(report) << "the child gave no report";
    if (!report->confined)
        GTEST_SKIP() << GetParam().unavailable << ": " << std::strerror(report->error);
    EXPECT_EQ(report->cut.result, -1);
    EXPECT_EQ(report->cut.word, CutWrite::kWordBefore) << "writeRequest was raised";
    EXPECT_LT(report->cut.elapsedMs, 2010);
}

INSTANTIATE_TEST_SUITE_P(, MailboxFull, ::testing::ValuesIn(kConfinements),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
