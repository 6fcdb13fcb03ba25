// The zone reader against the C library's own reading of the same zone:
// crafted zone files written byte by byte, POSIX TZ strings, and the zone
// database's leap-second zones.
#include "c_library.h"
#include "time_fields.h"
#include "time/zone/calendar.h"
#include "time/zone/zone_file.h"
#include "time/zone/zone_rules.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace timetest;

// A TZif file's parts. Its 32-bit data and its 64-bit data are written from
// the same parts unless the test gives the 32-bit data their own.
struct Tzif {
    struct Type {
        int32_t offset;
        uint8_t isdst = 0, nameIndex = 0;
    };
    uint8_t version = '2';
    std::vector<int64_t> changes;
    std::vector<uint8_t> changeTypes;
    std::vector<Type> types{{0}};
    std::string names = std::string("AAA\0BBB\0", 8);
    std::vector<std::pair<int64_t, int32_t>> leaps;
    uint32_t standardIndicators = 0, utIndicators = 0;
    std::string footer = "\n\n";
};

void bigEndian(std::string &out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i));
}

std::string block(const Tzif &t, uint8_t version, int width)
{
    std::string out = "TZif";
    out += static_cast<char>(version);
    out += std::string(15, '\0');
    for (uint64_t count : {uint64_t{t.utIndicators}, uint64_t{t.standardIndicators}, t.leaps.size(),
                           t.changes.size(), t.types.size(), t.names.size()})
        bigEndian(out, count, 4);
    for (int64_t change : t.changes)
        bigEndian(out, static_cast<uint64_t>(change), width);
    for (uint8_t type : t.changeTypes)
        out += static_cast<char>(type);
    for (const Tzif::Type &type : t.types) {
        bigEndian(out, static_cast<uint32_t>(type.offset), 4);
        out += static_cast<char>(type.isdst);
        out += static_cast<char>(type.nameIndex);
    }
    out += t.names;
    for (const auto &[at, total] : t.leaps) {
        bigEndian(out, static_cast<uint64_t>(at), width);
        bigEndian(out, static_cast<uint32_t>(total), 4);
    }
    out += std::string(t.standardIndicators + t.utIndicators, '\0');
    return out;
}

std::string bytesOf(const Tzif &t, const std::optional<Tzif> &thirtyTwoBit = std::nullopt)
{
    std::string out = block(thirtyTwoBit.value_or(t), t.version, 4);
    if (t.version != 0)
        out += block(t, t.version, 8) + t.footer;
    return out;
}

constexpr int64_t kDay = 86400;

// New York's offsets from 1990 on: changes listed to 2000, then rules.
Tzif newYork()
{
    Tzif t;
    t.types = {{-18000, 0, 0}, {-14400, 1, 4}};
    for (int64_t year = 1990; year < 2000; ++year) {
        const int64_t spring = (year - 1970) * 365 * kDay + 95 * kDay + 7 * 3600;
        t.changes.insert(t.changes.end(), {spring, spring + 200 * kDay});
        t.changeTypes.insert(t.changeTypes.end(), {1, 0});
    }
    t.footer = "\nEST5EDT,M3.2.0,M11.1.0\n";
    return t;
}

// Puts TZ back and removes the test's files.
class ZoneReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mf-zone-reader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        unsetenv("TZDIR");
        tzset();
        std::filesystem::remove_all(dir_);
    }

    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path + ".new", std::ios::binary) << bytes;
        std::filesystem::rename(path + ".new", path);
        return path;
    }

    static void useZone(const std::string &tz)
    {
        setenv("TZ", tz.c_str(), 1);
        cResetZone();
    }

    std::string dir_;
    std::optional<std::string> saved_;
};

int64_t asIfUtc(const Fields &f)
{
    return mf::secondsAsIfUtc({f.year, f.month, f.day, f.hour, f.minute, f.second});
}

// GetTime of each stamp as the C library reads it, and MakeTime of its
// fields the first stamp whose C library reading shows them: each offset
// the C library's readings of the stamps show names a candidate. Fields
// shown once join as the C library's mktime joins them.
void expectReadingsAsTheCLibrary(const std::vector<int64_t> &stamps, const std::string &what)
{
    std::set<int64_t> offsets;
    for (int64_t stamp : stamps)
        offsets.insert(asIfUtc(cLocal(stamp)) - stamp);
    int wrong = 0;
    const auto fail = [&](const std::string &message) {
        if (++wrong <= 3)
            ADD_FAILURE() << what << ": " << message;
    };
    for (int64_t stamp : stamps) {
        if (stamp < 0 || stamp > int64_t{kAllOnes})
            continue;
        const Fields c = cLocal(stamp);
        const Fields got = getTime(static_cast<uint32_t>(stamp));
        if (got != c)
            fail(::testing::PrintToString(got) + " for stamp " + std::to_string(stamp) + ", C library "
                 + ::testing::PrintToString(c));
        if (c.second > 59)
            continue;
        std::set<int64_t> showing;
        for (int64_t offset : offsets)
            if (cLocal(asIfUtc(c) - offset) == c)
                showing.insert(asIfUtc(c) - offset);
        const int64_t first = *showing.begin();
        const uint32_t owed = first < 0 || first >= int64_t{kAllOnes} ? kAllOnes : static_cast<uint32_t>(first);
        const uint32_t made = makeTime(c);
        if (made != owed)
            fail("MakeTime(" + ::testing::PrintToString(c) + ") = " + std::to_string(made) + ", first shown at "
                 + std::to_string(first));
        // mktime's own answer may show other fields (at a run of leap
        // seconds): there the C library disagrees with itself.
        const int64_t joined = cJoin(c);
        if (showing.size() == 1 && joined != first && cLocal(joined) == c)
            fail("mktime(" + ::testing::PrintToString(c) + ") = " + std::to_string(joined) + ", shown at "
                 + std::to_string(first));
    }
    EXPECT_EQ(wrong, 0) << what;
}

// Random stamps, and the seconds around each given change.
std::vector<int64_t> stampsAround(const std::vector<int64_t> &changes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    std::vector<int64_t> stamps;
    for (int i = 0; i < 1500; ++i)
        stamps.push_back(anyStamp(random));
    for (int64_t change : changes)
        for (int64_t step : {-3601, -1, 0, 1, 3600})
            stamps.push_back(change + step);
    return stamps;
}

struct FileCase {
    const char *what;
    Tzif zone;
    std::optional<Tzif> thirtyTwoBit;
};

std::vector<FileCase> fileCases()
{
    std::vector<FileCase> cases;
    const auto with = [&](const char *what, auto change) {
        Tzif t = newYork();
        change(t);
        cases.push_back({what, t, std::nullopt});
    };
    with("as written", [](Tzif &) {});
    with("isdst 2", [](Tzif &t) { t.types[1].isdst = 2; });
    with("isdst 255", [](Tzif &t) { t.types[0].isdst = 255; });
    with("name index at the character count", [](Tzif &t) { t.types[1].nameIndex = 8; });
    with("name index past the character count", [](Tzif &t) { t.types[1].nameIndex = 9; });
    with("more isstd entries than types", [](Tzif &t) { t.standardIndicators = 3; });
    with("more isut entries than types", [](Tzif &t) { t.utIndicators = 3; });
    with("as many isstd and isut entries as types",
         [](Tzif &t) { t.standardIndicators = t.utIndicators = 2; });
    with("rules starting and ending at one instant",
         [](Tzif &t) { t.footer = "\nEST5EDT,M3.2.0/2,M3.2.0/3\n"; });
    with("text after the rule line", [](Tzif &t) { t.footer = "\nEST5EDT,M3.2.0,M11.1.0\nJUNK\n"; });
    with("rule line without its newline", [](Tzif &t) { t.footer = "\nEST5EDT,M3.2.0,M11.1.0"; });
    with("rule line not after a newline", [](Tzif &t) { t.footer = "EST5EDT,M3.2.0,M11.1.0\n"; });
    with("rule line with a name the C library refuses", [](Tzif &t) { t.footer = "\n<A.B>5\n"; });
    with("no rule line at all", [](Tzif &t) { t.footer = ""; });
    with("leap seconds", [](Tzif &t) {
        t.leaps = {{78796800, 1}, {94694401, 2}, {126230402, 3}, {1483228826, 27}};
    });
    with("two leap seconds in a row and one taken back", [](Tzif &t) {
        t.leaps = {{78796800, 1}, {78796801, 2}, {94694402, 1}};
    });
    // The 32-bit data say UTC: a reader that stops there reads them.
    Tzif utc;
    utc.footer = "";
    for (uint8_t version : {uint8_t{'1'}, uint8_t{0x80}, uint8_t{0xFF}, uint8_t{'3'}}) {
        Tzif t = newYork();
        t.version = version;
        cases.push_back({"version byte with 64-bit data", t, utc});
    }
    Tzif plain = newYork();
    plain.version = 0;
    plain.leaps = {{78796800, 1}};
    cases.push_back({"version 0 with leap seconds", plain, std::nullopt});
    // Offsets of more than two days, and more than 16 within two days.
    with("offsets of three days", [](Tzif &t) {
        t.types = {{3 * 86400, 0, 0}, {-3 * 86400 + 1800, 1, 4}};
        t.footer = "\n\n";
    });
    with("an offset for each of 40 hours", [](Tzif &t) {
        t.types.clear();
        t.changes.clear();
        t.changeTypes.clear();
        for (int i = 0; i < 40; ++i) {
            t.types.push_back({i * 97, 0, 0});
            t.changes.push_back(1000000000 + i * 3600);
            t.changeTypes.push_back(static_cast<uint8_t>(39 - i));
        }
        t.footer = "\n\n";
    });
    // Offsets and leap-second counts of decades, and a file of 4 MiB.
    with("offsets of 34 years", [](Tzif &t) {
        t.types = {{1 << 30, 0, 0}, {-(1 << 30), 1, 4}};
        t.footer = "\n\n";
    });
    with("the most negative offset", [](Tzif &t) {
        t.types = {{INT32_MIN, 0, 0}, {INT32_MAX, 1, 4}};
        t.footer = "\n\n";
    });
    with("leap-second counts of 17 years", [](Tzif &t) {
        t.leaps = {{78796800, 1 << 29}, {94694401, -(1 << 29)}, {126230402, 3}};
    });
    with("names of 4 MiB", [](Tzif &t) { t.names.resize(size_t{4} << 20, 'A'); });
    return cases;
}

TEST_F(ZoneReader, CraftedFilesReadAsTheCLibraryReadsThem)
{
    int n = 0;
    for (const FileCase &c : fileCases()) {
        SCOPED_TRACE(c.what);
        // A file of its own: a new TZ counts at once.
        useZone(write("zone" + std::to_string(n++), bytesOf(c.zone, c.thirtyTwoBit)));
        std::vector<int64_t> changes = c.zone.changes;
        for (const auto &leap : c.zone.leaps)
            changes.push_back(leap.first);
        for (int64_t year = 2000; year < 2040; year += 7) // under the rules
            changes.push_back((year - 1970) * 365 * kDay + 70 * kDay);
        expectReadingsAsTheCLibrary(stampsAround(changes, 11), c.what);
    }
}

TEST_F(ZoneReader, PosixTzStringsReadAsTheCLibraryReadsThem)
{
    const char *strings[] = {
        "EST5EDT,M3.2.0/2,M3.2.0/3", // start and end at one instant
        "<a b>5",                    // names the C library refuses: UTC
        "<A.B>5<D_T>,M3.2.0,M11.1.0",
        "EST5<D_T>,M3.2.0,M11.1.0", // a summer name refused: its rules too
        "EST5EDT,M3.2.0",           // the end left to its default
        "EST5EDT,M3.2.0,M11.1.0xyz", // an end rule given up on keeps its date
        "EST5EDT,M3.2.9,M11.1.0",
        "EST5EDT,J0,M11.1.0",
        "EST5EDT4:99:99,J60/+3,300/-1:30",
        "XXX-25:61YYY,0/0,365/25", // offsets held to 24:59:59
        "EST+-5", "EST-x", "EST5EDT,M3.2.0/26,M11.1.0/-3",
        "AAA3BBB,M 3.2.0,M11.1.0", // blanks before a number
        "AAA3BBB,M3.-2.0,M11.1.0", "AAA3BBB,M3.2.0/99999,M11.1.0/4",
        "AAA3BBB,M3.2.0,M11.1.0,garbage", "<+0330>-3:30<+0430>,J79/24,J263/24",
        // Summer time over New Year 1970: the C library gives 1969 the
        // dates of 1970.
        "EST5EDT,0/0,J365/25", "XXX3YYY,0/0,365/25", "AAA-3BBB,M1.1.4/0,M12.5.3/26",
    };
    for (const char *tz : strings) {
        SCOPED_TRACE(tz);
        ASSERT_TRUE(mf::parsePosixRules(tz)) << "left to the C library";
        useZone(tz);
        std::vector<int64_t> yearStarts;
        for (int64_t year = 1970; year < 2106; year += 3)
            yearStarts.push_back((year - 1970) * 365 * kDay + (year - 1969) / 4 * kDay);
        expectReadingsAsTheCLibrary(stampsAround(yearStarts, 12), tz);
    }
}

// A summer name without rules takes the posixrules file's rules; without
// that file the United States' dates, which the library reads itself, also
// where the file is one it refuses (of no types: the C library would end
// the process on it).
TEST_F(ZoneReader, SummerWithoutRulesReadsAsTheCLibraryDoesWithoutARuleFile)
{
    const std::string withoutFile = dir_ + "/empty", refusedFile = dir_ + "/refused";
    std::filesystem::create_directory(withoutFile);
    std::filesystem::create_directory(refusedFile);
    Tzif none;
    none.version = 0;
    none.types.clear();
    write("refused/posixrules", bytesOf(none));
    for (const char *tz : {"AAA5BBB", "AAA5BBB,", "AAA-1BBB-3", "<+05>-5<+07>"}) {
        SCOPED_TRACE(tz);
        ASSERT_TRUE(mf::parsePosixRules(tz, mf::RuleFile::Absent));
        setenv("TZDIR", withoutFile.c_str(), 1);
        useZone(tz);
        const std::vector<int64_t> stamps = stampsAround({}, 14);
        expectReadingsAsTheCLibrary(stamps, tz);
        std::vector<Fields> c;
        for (int64_t stamp : stamps)
            c.push_back(cLocal(stamp));
        setenv("TZDIR", refusedFile.c_str(), 1);
        setenv("TZ", "UTC0", 1); // a new TZ for the library, the same again next
        getTime(0);
        setenv("TZ", tz, 1);
        for (size_t i = 0; i < stamps.size(); ++i)
            ASSERT_EQ(getTime(static_cast<uint32_t>(stamps[i])), c[i]) << stamps[i];
    }
}

// The zones the C library reads itself: a summer name without rules beside
// a rule file, and a month outside 1..12 that a rule given up on leaves.
// MakeTime still gives the first stamp showing the fields.
constexpr const char *kLeftToTheCLibrary[] = {"AAA3BBB,M14.1.0,M10.1.0", "EST5EDT,M0.1.0,M11.1.0",
                                              "AAA5BBB", "AAA-1BBB-3"};

TEST_F(ZoneReader, ZonesLeftToTheCLibraryJoinAtTheFirstStampShowingTheFields)
{
    write("posixrules", bytesOf(newYork()));
    setenv("TZDIR", dir_.c_str(), 1);
    for (const char *tz : kLeftToTheCLibrary) {
        SCOPED_TRACE(tz);
        ASSERT_FALSE(mf::parsePosixRules(tz));
        useZone(tz);
        std::vector<int64_t> around{978310800, 978314400}; // 2000-12-31 23:00 twice
        for (int64_t year = 1970; year < 2106; year += 5)
            around.push_back((year - 1970) * 365 * kDay + (year - 1969) / 4 * kDay);
        expectReadingsAsTheCLibrary(stampsAround(around, 15), tz);
    }
    useZone(kLeftToTheCLibrary[0]);
    ASSERT_EQ(getTime(978310800), getTime(978314400));
    EXPECT_EQ(MakeTime(2000, 12, 31, 23, 0, 0), 978310800u);
}

// A child forked while other threads read such a zone reads it too: no
// lock stays held by a thread the child does not have.
TEST_F(ZoneReader, AChildForkedWhileThreadsReadAZoneLeftToTheCLibraryReadsIt)
{
    useZone(kLeftToTheCLibrary[0]);
    const Fields owed = getTime(978310800);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (uint32_t i = 0; i < 3; ++i)
        readers.emplace_back([&stop, i] {
            for (uint32_t stamp = i; !stop.load(); stamp += 7919)
                getTime(stamp);
        });
    int answered = 0;
    for (int child = 0; child < 20; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(getTime(978310800) == owed && MakeTime(2000, 12, 31, 23, 0, 0) == 978310800u ? 0 : 1);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "child " << child << " still waiting after 30 s";
            break;
        }
        answered += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(answered, 20);
}

// Files whose reading by the C library depends on more than the file.
TEST(ZoneFile, FilesTheCLibraryReadsByMoreThanTheFileAreRefused)
{
    std::vector<std::pair<const char *, Tzif>> cases;
    const auto with = [&](const char *what, auto change) {
        Tzif t = newYork();
        change(t);
        cases.emplace_back(what, t);
    };
    with("summer time without rules", [](Tzif &t) { t.footer = "\nEST5EDT\n"; });
    with("rules stopping after a comma", [](Tzif &t) { t.footer = "\nEST5EDT,\n"; });
    with("month 13", [](Tzif &t) { t.footer = "\nEST5EDT,M13.2.0,M11.1.0\n"; });
    with("month 0", [](Tzif &t) { t.footer = "\nEST5EDT,M3.2.0,M0.1.0\n"; });
    with("no types", [](Tzif &t) {
        t.types.clear();
        t.changes.clear();
        t.changeTypes.clear();
    });
    with("offsets less leap seconds beyond 32 bits", [](Tzif &t) {
        t.types = {{1 << 30, 0, 0}, {-18000, 1, 4}};
        t.leaps = {{78796800, -(1 << 30)}};
    });
    for (const auto &[what, zone] : cases)
        EXPECT_FALSE(mf::RuleZone::fromFile(bytesOf(zone))) << what;
    EXPECT_TRUE(mf::RuleZone::fromFile(bytesOf(newYork())));
}

// A file of no types: the C library's localtime ends the process on it
// (tried in a process of its own: date), the library answers UTC.
TEST_F(ZoneReader, AFileTheCLibraryAbortsOnReadsAsUtc)
{
    Tzif none;
    none.version = 0;
    none.types.clear();
    none.names = std::string("AAA\0A", 5);
    const std::string path = write("zone", bytesOf(none));
    const int status = std::system(("TZ=" + path + " date >/dev/null 2>&1").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + SIGABRT)
        std::printf("note: date survives the file here (status %d)\n", status);
    setenv("TZ", path.c_str(), 1);
    EXPECT_EQ(getTime(0), (Fields{1970, 1, 1, 0, 0, 0}));
    EXPECT_EQ(getTime(1600000000), (Fields{2020, 9, 13, 12, 26, 40}));
    EXPECT_EQ(MakeTime(2020, 9, 13, 12, 26, 40), 1600000000u);
}

// Every leap second of right/UTC, each second around it, and a sample of
// right/ zones over the whole stamp range.
TEST_F(ZoneReader, LeapSecondZonesReadAsTheCLibraryReadsThem)
{
    const std::string right = "/usr/share/zoneinfo/right/";
    if (!std::filesystem::exists(right + "UTC"))
        GTEST_SKIP() << "no leap-second zones here";
    useZone(right + "UTC");
    std::vector<int64_t> leaps;
    for (int64_t at = 63072000; at < 1800000000; at += kDay) // from 1972, a day at a time
        if (cLocal(at + static_cast<int64_t>(leaps.size())).second == 60)
            leaps.push_back(at + static_cast<int64_t>(leaps.size()));
    EXPECT_GE(leaps.size(), 27u);
    EXPECT_EQ(getTime(78796800), (Fields{1972, 6, 30, 23, 59, 60}));
    std::vector<int64_t> around;
    for (int64_t leap : leaps)
        around.insert(around.end(), {leap - 1, leap, leap + 1});
    expectReadingsAsTheCLibrary(around, "right/UTC");
    for (const char *zone : {"America/New_York", "Europe/Berlin", "Australia/Lord_Howe",
                             "Asia/Kolkata", "America/Sao_Paulo", "Pacific/Apia"}) {
        if (!std::filesystem::exists(right + zone))
            continue;
        useZone(right + zone);
        expectReadingsAsTheCLibrary(stampsAround(leaps, 13), zone);
    }
}

// A path TZ names that has no file is UTC, and a zone put there later is
// read.
TEST_F(ZoneReader, AZoneFilePutWhereThereWasNoneIsRead)
{
    Tzif tokyo;
    tokyo.types = {{9 * 3600}};
    const std::string path = dir_ + "/zone";
    setenv("TZ", path.c_str(), 1);
    EXPECT_EQ(getTime(0), (Fields{1970, 1, 1, 0, 0, 0}));
    write("zone", bytesOf(tokyo));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (getTime(0).hour == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(getTime(0), (Fields{1970, 1, 1, 9, 0, 0}));
}

TEST_F(ZoneReader, AReplacedLeapSecondFileIsReadAgain)
{
    const std::string right = "/usr/share/zoneinfo/right/UTC";
    if (!std::filesystem::exists(right))
        GTEST_SKIP() << "no leap-second zones here";
    const auto read = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string path = write("zone", read(right));
    setenv("TZ", path.c_str(), 1);
    ASSERT_EQ(getTime(78796800), (Fields{1972, 6, 30, 23, 59, 60}));
    write("zone", read("/usr/share/zoneinfo/Etc/UTC"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (getTime(78796800).second == 60 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(getTime(78796800), (Fields{1972, 7, 1, 0, 0, 0}));
}

} // namespace
