#include "time/local_clock.h"

#include "time/zone_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

// The zone is read as the C library reads it: TZ unset names
// /etc/localtime, an empty TZ "Universal", a leading colon is dropped, and
// the value names a zone file (relative to TZDIR or /usr/share/zoneinfo)
// or else is a POSIX TZ string. The file or string is read here, once, into
// a reading that the exports share; a new TZ counts from the next call, and
// whether the file has been replaced is asked at most once a second. A
// POSIX TZ string whose meaning the C library takes from elsewhere (a
// summer name without rules, with a posixrules file) goes to the C library
// itself, whose readings then share a lock with its reloads.
namespace mf {

namespace {

std::shared_mutex g_cLibraryLock; // the C library's zone: tzset writes, readings read

class CLibraryZone final : public Zone {
public:
    int32_t offsetAt(int64_t utcSeconds) const override
    {
        const std::shared_lock<std::shared_mutex> hold(g_cLibraryLock);
        const time_t t = static_cast<time_t>(utcSeconds);
        tm local{};
        localtime_r(&t, &local);
        return static_cast<int32_t>(local.tm_gmtoff);
    }
    std::optional<OffsetRange> offsetRange() const override { return std::nullopt; }
    void offsetsWithin(int64_t, int64_t, OffsetSet &) const override {}
};

// What names a reading: TZ as it was, and the file it read then.
struct Source {
    bool tzSet = false;
    std::string tz;
    std::string path; // empty: a POSIX string
    struct stat file {};
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string pathOf(const char *tz)
{
    std::string name = tz ? tz : "/etc/localtime";
    if (name.empty())
        name = "Universal";
    if (name.front() == ':')
        name.erase(0, 1);
    if (!name.empty() && name.front() != '/') {
        const char *dir = std::getenv("TZDIR");
        name = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + name;
    }
    return name;
}

// The bytes of the regular file at path; none when there is no such file
// to open. A file that opens but cannot be read whole, or is too large for
// a zone, comes back empty, which no reader accepts.
std::optional<std::string> readFile(const std::string &path, struct stat *file)
{
    *file = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, file) != 0 || !S_ISREG(file->st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bool ok = file->st_size < (1 << 22);
    if (ok) {
        bytes.resize(static_cast<size_t>(file->st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok ? bytes : std::string();
}

std::shared_ptr<const Zone> cLibraryZone()
{
    {
        const std::unique_lock<std::shared_mutex> hold(g_cLibraryLock);
        tzset();
    }
    return std::make_shared<const CLibraryZone>();
}

// A summer name without rules takes those of the posixrules file, which
// the C library then reads itself: only a file this reader accepts is left
// to it, and without one the rules are the United States' dates, as the C
// library has them without that file.
bool ruleFileAccepted()
{
    struct stat file {};
    const std::optional<std::string> bytes = readFile(pathOf("posixrules"), &file);
    return bytes && RuleZone::fromFile(*bytes);
}

// A file this reader refuses is never left to the C library, which ends
// the process on some: as for a file that cannot be opened, TZ is read as
// a POSIX TZ string, and what that leaves undecided is UTC. The path is
// kept either way, so that a file put there later is read.
std::shared_ptr<const Zone> load(const char *tz, Source *source)
{
    source->tzSet = tz != nullptr;
    source->tz = tz ? tz : "";
    source->path = pathOf(tz);
    const std::optional<std::string> bytes = readFile(source->path, &source->file);
    if (bytes)
        if (auto zone = RuleZone::fromFile(*bytes))
            return zone;
    const std::string_view text =
        !source->tz.empty() && source->tz.front() == ':' ? std::string_view(source->tz).substr(1)
                                                         : std::string_view(source->tz);
    std::optional<YearRules> rules = tz ? parsePosixRules(text) : YearRules{};
    if (!rules && !bytes) {
        if (ruleFileAccepted())
            return cLibraryZone();
        rules = parsePosixRules(text, RuleFile::Absent);
    }
    if (rules)
        return RuleZone::fromRules(*rules);
    return bytes ? RuleZone::fromRules(YearRules{}) : cLibraryZone();
}

int64_t coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

std::mutex g_lock;
std::shared_ptr<const Zone> g_zone;
Source g_source;
int64_t g_checkedAt = 0;

bool sameTz(const char *tz)
{
    return (tz != nullptr) == g_source.tzSet && (!tz || g_source.tz == tz);
}

// The file behind the reading, looked at again: replaced or gone.
bool fileChanged()
{
    if (g_source.path.empty())
        return false;
    struct stat now {};
    return ::stat(g_source.path.c_str(), &now) != 0 || !sameFile(now, g_source.file);
}

} // namespace

ZoneReading readLocalZone()
{
    const char *tz = std::getenv("TZ");
    const std::lock_guard<std::mutex> hold(g_lock);
    const int64_t now = coarseMilliseconds();
    bool reload = !g_zone || !sameTz(tz);
    if (!reload && now - g_checkedAt >= 1000) {
        g_checkedAt = now;
        reload = fileChanged() || dynamic_cast<const CLibraryZone *>(g_zone.get());
    }
    if (reload) {
        g_checkedAt = now;
        g_zone = load(tz, &g_source);
    }
    return g_zone;
}

} // namespace mf
