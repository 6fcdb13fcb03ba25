#include "time/zone/local_clock.h"

#include "time/zone/zone_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The zone is read as the C library reads it: TZ unset names
// /etc/localtime, an empty TZ "Universal", a leading colon is dropped, and
// the value names a zone file (relative to TZDIR or /usr/share/zoneinfo)
// or else is a POSIX TZ string. The file or string is read here, once, into
// a reading that the exports share (zone_board.h); a new TZ counts from the
// next call, and whether the file has been replaced is asked at most once a
// second. A changed file that does not parse, perhaps half written, leaves
// the present reading in force until it parses or a second has passed. A
// POSIX TZ string whose meaning the C library takes from elsewhere (a
// summer name without rules, with a posixrules file; a rule month outside
// 1..12) goes to the C library itself, whose readings then share a lock
// with its reloads.
namespace mf {

namespace {

// The C library's zone: tzset writes it, readings read it. A plain mutex,
// since the C library serializes its readings anyway. A fork waits for it,
// so that no reading or reload is under way in the parent when the child
// is made, and the child finds both locks free.
std::mutex g_cLibraryLock;

const int g_cLibraryForkHook = pthread_atfork([] { g_cLibraryLock.lock(); },
                                              [] { g_cLibraryLock.unlock(); },
                                              [] { g_cLibraryLock.unlock(); });

// The C library's reading, with every offset it can give (those of TZ and
// of the rule file it takes the dates from), so that a join of local
// fields tries each one.
class CLibraryZone final : public Zone {
public:
    explicit CLibraryZone(std::vector<int32_t> offsets) : offsets_(std::move(offsets))
    {
        const auto [least, most] = std::minmax_element(offsets_.begin(), offsets_.end());
        range_ = {*least, *most};
    }
    int32_t offsetAt(int64_t utcSeconds) const override
    {
        const std::lock_guard<std::mutex> hold(g_cLibraryLock);
        const time_t t = static_cast<time_t>(utcSeconds);
        tm local{};
        localtime_r(&t, &local);
        return static_cast<int32_t>(local.tm_gmtoff);
    }
    std::optional<OffsetRange> offsetRange() const override { return range_; }
    void offsetsWithin(int64_t, int64_t, OffsetSet &offsets) const override
    {
        for (int32_t offset : offsets_)
            offsets.add(offset);
    }

private:
    std::vector<int32_t> offsets_;
    OffsetRange range_{};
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

// Beyond any zone the database has by four orders of magnitude; a larger
// file reads as one the reader refuses.
constexpr off_t kLargestFile = off_t{1} << 26;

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
    bool ok = file->st_size < kLargestFile;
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

std::shared_ptr<const Zone> cLibraryZone(std::vector<int32_t> offsets)
{
    {
        const std::lock_guard<std::mutex> hold(g_cLibraryLock);
        tzset();
    }
    return std::make_shared<const CLibraryZone>(std::move(offsets));
}

// TZ as a POSIX TZ string: without the colon that may lead it.
std::string_view posixText(const Source &source)
{
    const std::string_view tz(source.tz);
    return !tz.empty() && tz.front() == ':' ? tz.substr(1) : tz;
}

// A summer name without rules takes those of the posixrules file, which
// the C library then reads itself: only a file this reader accepts is left
// to it, and without one the rules are the United States' dates, as the C
// library has them without that file.
std::unique_ptr<RuleZone> acceptedRuleFile()
{
    struct stat file {};
    const std::optional<std::string> bytes = readFile(pathOf("posixrules"), &file);
    return bytes ? RuleZone::fromFile(*bytes) : nullptr;
}

// None for a file that TZ names and the reader refuses: the caller decides
// (refusedFileZone). The path is kept either way, so that a file put there
// later is read.
std::shared_ptr<const Zone> load(const char *tz, Source *source)
{
    source->tzSet = tz != nullptr;
    source->tz = tz ? tz : "";
    source->path = pathOf(tz);
    const std::optional<std::string> bytes = readFile(source->path, &source->file);
    if (bytes) {
        if (auto zone = RuleZone::fromFile(*bytes))
            return zone;
        return nullptr;
    }
    YearRules read;
    std::optional<YearRules> rules = tz ? parsePosixRules(posixText(*source), RuleFile::Read, &read)
                                        : YearRules{};
    std::vector<int32_t> offsets{read.standardOffset, read.summerOffset};
    if (!rules) {
        if (const auto ruleFile = acceptedRuleFile()) {
            OffsetSet fileOffsets;
            ruleFile->offsetsWithin(INT64_MIN, INT64_MAX, fileOffsets);
            for (size_t i = 0; i < fileOffsets.size(); ++i)
                offsets.push_back(fileOffsets[i]);
            return cLibraryZone(std::move(offsets));
        }
        rules = parsePosixRules(posixText(*source), RuleFile::Absent);
    }
    return rules ? RuleZone::fromRules(*rules) : cLibraryZone(std::move(offsets));
}

// A file this reader refuses is never left to the C library, which ends
// the process on some: as for a file that cannot be opened, TZ is read as
// a POSIX TZ string, and what that leaves undecided is UTC.
std::shared_ptr<const Zone> refusedFileZone(const Source &source)
{
    const std::optional<YearRules> rules =
        source.tzSet ? parsePosixRules(posixText(source)) : YearRules{};
    return RuleZone::fromRules(rules ? *rules : YearRules{});
}

uint32_t coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint32_t>(int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
}

// A zone file that has changed but does not parse may be half written: the
// present reading stays in force while it is looked at again every few
// milliseconds, for at most a second.
constexpr uint32_t kHalfWrittenMs = 1000;
constexpr uint32_t kHalfWrittenLookMs = 10;

struct FileReading final : Reading {
    FileReading(std::shared_ptr<const Zone> zone, Source from)
        : Reading(std::move(zone)), source(std::move(from))
    {
    }
    Source source;
    // Since when its file has been changed and refused; only the caller
    // that looks touches these.
    mutable bool refused = false;
    mutable uint32_t refusedSince = 0;
};

// The file behind a reading, looked at again: replaced or gone.
bool fileChanged(const Source &source)
{
    if (source.path.empty())
        return false;
    struct stat now {};
    return ::stat(source.path.c_str(), &now) != 0 || !sameFile(now, source.file);
}

bool fromCLibrary(const Reading &reading)
{
    return dynamic_cast<const CLibraryZone *>(&reading.zone()) != nullptr;
}

class PosixSource final : public ReadingSource {
public:
    explicit PosixSource(const char *tz) : tz_(tz) {}

    bool stillNamed(const Reading &reading) const override
    {
        const Source &source = static_cast<const FileReading &>(reading).source;
        return (tz_ != nullptr) == source.tzSet && (!tz_ || std::strcmp(source.tz.c_str(), tz_) == 0);
    }

    std::unique_ptr<const Reading> readNow() override
    {
        Source source;
        auto zone = load(tz_, &source);
        return std::make_unique<const FileReading>(zone ? zone : refusedFileZone(source), source);
    }

    // The C library's readings are made again at every look: its zone
    // follows files of its own.
    Look lookAgain(const Reading &present, uint32_t) override
    {
        const auto &reading = static_cast<const FileReading &>(present);
        const bool changed = fileChanged(reading.source);
        if (!changed && !fromCLibrary(present))
            return {};
        Source source;
        auto zone = load(tz_, &source);
        if (!zone && changed && halfWritten(reading))
            return {nullptr, kHalfWrittenLookMs};
        return {std::make_unique<const FileReading>(zone ? zone : refusedFileZone(source), source),
                ZoneBoard::kLookEveryMs};
    }

private:
    // The clock is read after the file: the second counts from a moment
    // when the file was already changed.
    static bool halfWritten(const FileReading &present)
    {
        const uint32_t now = coarseMilliseconds();
        if (!present.refused) {
            present.refused = true;
            present.refusedSince = now;
        }
        return now - present.refusedSince < kHalfWrittenMs;
    }

    const char *tz_;
};

ZoneBoard g_board;

// A child of a fork starts with the board as the forking thread left it.
const int g_forkHook = pthread_atfork(nullptr, nullptr, [] { g_board.resetAfterFork(); });

} // namespace

unsigned threadHint()
{
    // Thread records lie a stack and a guard page apart.
    return static_cast<unsigned>(static_cast<uintptr_t>(pthread_self()) >> 12);
}

ZoneReading readLocalZone()
{
    PosixSource source(std::getenv("TZ"));
    return g_board.read(source, coarseMilliseconds());
}

} // namespace mf
