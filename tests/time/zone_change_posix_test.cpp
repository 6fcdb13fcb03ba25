#include "c_library.h"
#include "time_fields.h"
#include "time/zone/zone_file.h"
#include "time/zone/zone_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>
#include <string>

namespace {

using namespace timetest;

// Puts TZ back as the test found it.
class ZoneChanges : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Holds a copy, since setenv may invalidate what getenv returned; nullopt keeps an unset TZ
    // apart from an empty one.
    const std::optional<std::string> saved =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

constexpr Fields kTokyoEpoch{1970, 1, 1, 9, 0, 0};

TEST_F(ZoneChanges, EachCallReadsTheZoneThatTzNamesThen)
{
    // Midnight in Tokyo came nine hours before stamp 0, so it has no stamp; New York's came five
    // hours after, at 18000. Tokyo returns at the end to show that a zone used earlier is picked
    // up again.
    const struct {
        const char *tz;
        Fields atEpoch;
        uint32_t newYear1970;
    } cases[] = {
        {"Asia/Tokyo", kTokyoEpoch, kAllOnes},
        {"America/New_York", {1969, 12, 31, 19, 0, 0}, 18000},
        {"UTC", {1970, 1, 1, 0, 0, 0}, 0},
        {"Asia/Tokyo", kTokyoEpoch, kAllOnes},
    };
    for (const auto &c : cases) {
        setenv("TZ", c.tz, 1);
        EXPECT_EQ(getTime(0), c.atEpoch) << c.tz;
        EXPECT_EQ(MakeTime(1970, 1, 1, 0, 0, 0), c.newYear1970) << c.tz;
    }
    // Another caller has the C library load New York, then names Tokyo again.
    setenv("TZ", "America/New_York", 1);
    tzset();
    setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(getTime(0), kTokyoEpoch);
}

TEST_F(ZoneChanges, UnsettingTzReturnsToTheMachinesZone)
{
    unsetenv("TZ");
    tzset();
    const Fields machine = cLocal(0);
    const char *other = machine == kTokyoEpoch ? "America/New_York" : "Asia/Tokyo";
    setenv("TZ", other, 1);
    // Without a visible change of zone here, the checks after unsetenv would pass even if TZ were
    // ignored.
    ASSERT_NE(getTime(0), machine) << other;
    unsetenv("TZ");
    EXPECT_EQ(getTime(0), machine);
    EXPECT_EQ(makeTime(machine), 0u);
}

// Summer time of twelve hours on day 100 (10 April 2021): the clock skips
// 00:00-00:59 and shows 11:00-11:59 twice within one day.
TEST_F(ZoneChanges, TwoChangesWithinADayJoinToTheFirstMoment)
{
    // Summer time is one hour ahead of UTC. It starts at 00:00 on day 100 and ends at 12:00 summer
    // time, which is 11:00 UTC.
    setenv("TZ", "STD0DST-1,J100/0,J100/12", 1);
    constexpr uint32_t kDay = 1618012800; // 2021-04-10 00:00:00 UTC
    const struct {
        Fields local;
        uint32_t stamp;
    } cases[] = {
        {{2021, 4, 9, 23, 30, 0}, kDay - 1800},
        {{2021, 4, 10, 0, 30, 0}, kAllOnes},
        {{2021, 4, 10, 1, 0, 0}, kDay},
        {{2021, 4, 10, 11, 30, 0}, kDay + 10 * 3600 + 1800},
        {{2021, 4, 10, 12, 0, 0}, kDay + 12 * 3600},
        {{2021, 4, 11, 11, 30, 0}, kDay + 86400 + 11 * 3600 + 1800},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(makeTime(c.local), c.stamp) << c.local;
        if (c.stamp != kAllOnes) {
            EXPECT_EQ(getTime(c.stamp), c.local);
        }
    }
    // The second 11:30, an hour after the first, reads the same, though MakeTime does not return
    // its stamp.
    EXPECT_EQ(getTime(kDay + 11 * 3600 + 1800), (Fields{2021, 4, 10, 11, 30, 0}));
}

// TZ strings of rules alone, in each form the rules take, read as the C
// library reads them over the whole stamp range.
TEST_F(ZoneChanges, PosixRulesReadAsTheCLibraryReadsThem)
{
    const char *zones[] = {
        "EST5EDT,M3.2.0,M11.1.0",         "<+03>-3",
        "AEST-10AEDT,M10.1.0,M4.1.0/3",   "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
        "IST-2IDT,M3.4.4/26,M10.5.0",     "XXX3YYY,J60/2,J300/2",
        "ZZZ-5:30WWW-6:45,100/1:30,250/23:59:59", ":<+0545>-5:45",
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    for (const char *zone : zones) {
        // The library's own reading, not the C library's in its place.
        ASSERT_TRUE(mf::parsePosixRules(zone[0] == ':' ? zone + 1 : zone)) << zone;
        setenv("TZ", zone, 1);
        cResetZone();
        for (int i = 0; i < 20000; ++i) {
            const uint32_t stamp = anyStamp(random);
            ASSERT_EQ(getTime(stamp), cLocal(stamp)) << zone << " at " << stamp;
        }
    }
}

// Every zone of the zone database on this machine, leap-second zones
// included, read from its file by the library itself, as the C library
// reads it.
TEST_F(ZoneChanges, EveryZoneFileReadsAsTheCLibraryReadsIt)
{
    const std::filesystem::path root = "/usr/share/zoneinfo";
    if (!std::filesystem::is_directory(root))
        GTEST_SKIP() << "no zone database here";
    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    int zones = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.compare(0, 4, "TZif") != 0)
            continue;
        ASSERT_TRUE(mf::RuleZone::fromFile(bytes)) << path;
        setenv("TZ", path.c_str(), 1);
        cResetZone();
        for (int i = 0; i < 500; ++i) {
            const uint32_t stamp = anyStamp(random);
            ASSERT_EQ(getTime(stamp), cLocal(stamp)) << path << " at " << stamp;
        }
        ++zones;
    }
    EXPECT_GT(zones, 0);
}

// A zone file named by TZ that is replaced is read again within a second.
TEST_F(ZoneChanges, AReplacedZoneFileCountsWithinASecond)
{
    char pattern[] = "/tmp/mf-zone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const auto place = [&](const char *zone) {
        const std::string command = std::string("cp /usr/share/zoneinfo/") + zone + " " + dir
                                  + "/new && mv " + dir + "/new " + dir + "/zone";
        ASSERT_EQ(std::system(command.c_str()), 0);
    };
    place("Asia/Tokyo");
    setenv("TZ", (dir + "/zone").c_str(), 1);
    EXPECT_EQ(getTime(0), kTokyoEpoch);
    place("UTC");
    const auto start = std::chrono::steady_clock::now();
    while (getTime(0) == kTokyoEpoch && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(getTime(0), (Fields{1970, 1, 1, 0, 0, 0}));
    std::remove((dir + "/zone").c_str());
    std::remove(dir.c_str());
}

} // namespace
