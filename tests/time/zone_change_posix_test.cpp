#include "c_library.h"
#include "time_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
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
    const std::optional<std::string> saved =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

constexpr Fields kTokyoEpoch{1970, 1, 1, 9, 0, 0};

TEST_F(ZoneChanges, EachCallReadsTheZoneThatTzNamesThen)
{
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
    ASSERT_NE(getTime(0), machine) << other;
    unsetenv("TZ");
    EXPECT_EQ(getTime(0), machine);
    EXPECT_EQ(makeTime(machine), 0u);
}

} // namespace
