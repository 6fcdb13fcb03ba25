/*
 * Tests the time exports that turn stamps into local fields and back, and the calendar arithmetic
 * in mf. The ZoneTest cases compare with readings known for the zone in TZ; the Stamps cases need
 * none and check fixed rules, the system clock or the C library's answers. The Calendar case calls
 * mf directly and involves no zone. Throughout, kAllOnes is what MakeTime gives for fields that
 * have no stamp.
 */
#include "c_library.h"
#include "time_fields.h"
#include "time/zone/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

using namespace timetest;

// A skip in SetUp keeps the test body from running, so the tests use zone without checking it for
// null.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zone = currentZone();
        if (!zone)
            GTEST_SKIP() << "no readings known for TZ=" << (std::getenv("TZ") ? std::getenv("TZ") : "");
    }
    const Zone *zone = nullptr;
};

TEST_F(ZoneTest, BothEndsOfTheStampRangeReadAsLocalTime)
{
    EXPECT_EQ(getTime(0), zone->atEpoch);
    EXPECT_EQ(getTime(kAllOnes), zone->atLastStamp);
}

TEST_F(ZoneTest, MakeTimeCoversTheEpochToTheLastStampButOne)
{
    EXPECT_EQ(makeTime(zone->atEpoch), 0u);
    EXPECT_EQ(makeTime(zone->beforeEpoch), kAllOnes);
    // Second 14 of the last minute is stamp 4294967294, the highest MakeTime can give. One second
    // later the stamp would be 4294967295, which is already the failure result, though GetTime
    // still reads it.
    EXPECT_EQ(makeTime(withSecond(zone->atLastStamp, 14)), 4294967294u);
    EXPECT_EQ(makeTime(zone->atLastStamp), kAllOnes);
    EXPECT_EQ(makeTime({2106, 2, 8, 0, 0, 0}), kAllOnes);
    EXPECT_EQ(makeTime({1969, 12, 31, 0, 0, 0}), kAllOnes);
}

TEST_F(ZoneTest, NewYearOf1970LiesBeforeTheEpochEastOfUtc)
{
    EXPECT_EQ(MakeTime(1970, 1, 1, 0, 0, 0), zone->newYear1970);
}

TEST_F(ZoneTest, SkippedLocalTimeHasNoStampAndRepeatedOneGivesItsFirstMoment)
{
    if (!zone->hasDaylightSaving)
        GTEST_SKIP() << zone->tz << " has no daylight-saving time";
    EXPECT_EQ(makeTime(zone->skipped), kAllOnes);
    EXPECT_EQ(getTime(zone->repeatedFirst), zone->repeated);
    // Two stamps share one reading here, so converting back cannot return both; the lines below
    // settle on the first.
    EXPECT_EQ(getTime(zone->repeatedSecond), zone->repeated);
    // The same answer whatever was converted before.
    EXPECT_EQ(makeTime(zone->repeated), zone->repeatedFirst);
    // Converts a moment beyond the repeated hour, and further down one before it, so that an
    // offset remembered from either side of the change would show in the next answer.
    makeTime(getTime(zone->repeatedSecond + 3600));
    EXPECT_EQ(makeTime(zone->repeated), zone->repeatedFirst);
    makeTime(getTime(zone->repeatedFirst - 3600));
    EXPECT_EQ(makeTime(zone->repeated), zone->repeatedFirst);
}

TEST(Stamps, DatesThatDoNotExistGiveAllOnes)
{
    const Fields cases[] = {
        {2100, 2, 29, 0, 0, 0}, {2019, 2, 29, 12, 0, 0}, {2017, 4, 31, 0, 0, 0},
        {2017, 4, 0, 0, 0, 0},  {2017, 0, 7, 0, 0, 0},   {2017, 13, 7, 0, 0, 0},
        {2017, -4, 7, 0, 0, 0}, {0, 1, 1, 12, 0, 0},     {-2017, 4, 7, 0, 0, 0},
        // The year is taken as it stands: 17 and 99 are years of the first century.
        {17, 4, 7, 0, 0, 0},    {99, 12, 31, 23, 59, 59},
        {2017, 4, 31, 24, 0, 0}, // an invalid time does not rescue an invalid date
    };
    for (const Fields &f : cases)
        EXPECT_EQ(makeTime(f), kAllOnes) << f;
}

TEST(Stamps, LeapDaysOfTheGregorianCalendarExist)
{
    // 2000 is a leap year because 400 divides it, while 2100, refused in the test above, is
    // divisible by 100 only.
    for (const Fields &f : {Fields{2000, 2, 29, 0, 0, 0}, Fields{2024, 2, 29, 12, 0, 0},
                            Fields{2096, 2, 29, 23, 59, 59}}) {
        const uint32_t stamp = makeTime(f);
        ASSERT_NE(stamp, kAllOnes) << f;
        EXPECT_EQ(getTime(stamp), f);
    }
}

TEST(Stamps, InvalidTimeOfDayGivesMidnightOfThatDate)
{
    const uint32_t midnight = MakeTime(2017, 4, 7, 0, 0, 0);
    // Midnight is the yardstick for all the cases below, so it must first be shown to be a real
    // stamp and not the failure result.
    ASSERT_EQ(getTime(midnight), (Fields{2017, 4, 7, 0, 0, 0}));
    // Only the time of day is used from these; the date is given in the call.
    const Fields times[] = {{0, 0, 0, 24, 0, 0},  {0, 0, 0, 12, 60, 0}, {0, 0, 0, 12, 0, 60},
                            {0, 0, 0, -1, 0, 0},  {0, 0, 0, 0, -1, 0},  {0, 0, 0, 0, 0, -1},
                            {0, 0, 0, 99, 99, 99}};
    for (const Fields &t : times)
        EXPECT_EQ(MakeTime(2017, 4, 7, t.hour, t.minute, t.second), midnight) << t;
}

// Whether the C library's reading of a stamp occurs only once on the local
// clock (not in an hour that is repeated).
bool occursOnce(int64_t stamp)
{
    long offset = 0;
    const Fields fields = cLocal(stamp, &offset);
    // A day to either side finds the offset in force before or after a nearby change.
    for (int64_t probe : {stamp - 86400, stamp + 86400}) {
        long other = 0;
        cLocal(probe, &other);
        // The shifted stamp is the moment that would show the same clock reading under the other
        // offset. With 7200 now and 3600 a day later, it lies 3600 seconds on: in the first pass
        // of a repeated hour it reads the same fields, elsewhere it does not.
        if (other != offset && cLocal(stamp + offset - other) == fields)
            return false;
    }
    return true;
}

TEST(Stamps, RoundTripAgreesWithTheCLibraryOverTheWholeRange)
{
    cResetZone();
    std::mt19937 random(20170407);
    // Leaves out 4294967295, which MakeTime cannot give back as a stamp.
    std::uniform_int_distribution<uint32_t> anyStamp(0, 4294967294u);
    int compared = 0, checked = 0, wrongReadings = 0, wrongStamps = 0;
    for (int i = 0; i < 20000; ++i) {
        const uint32_t stamp = anyStamp(random);
        const Fields expected = cLocal(stamp);
        if (!cReadingTrusted(expected))
            continue;
        ++compared;
        const Fields got = getTime(stamp);
        // The count goes up inside the condition, so every mismatch counts towards the totals
        // below but only the first five are printed.
        if (got != expected && ++wrongReadings <= 5)
            ADD_FAILURE() << "GetTime(" << stamp << ") = " << got << ", C library: " << expected;
        if (!occursOnce(stamp))
            continue;
        ++checked;
        const uint32_t back = makeTime(expected);
        if (back != stamp && ++wrongStamps <= 5)
            ADD_FAILURE() << "MakeTime(" << expected << ") = " << back << ", expected " << stamp;
    }
    EXPECT_EQ(wrongReadings, 0);
    EXPECT_EQ(wrongStamps, 0);
    // Guards against a pass with little compared. Where four months of the year are not trusted,
    // about 13,300 of the 20,000 stamps remain.
    EXPECT_GT(compared, 12000);
    // Stamps left out for a repeated reading must stay few, or occursOnce is rejecting too much.
    EXPECT_GT(checked, compared - 1000);
}

int64_t realtimeSecondNow()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

TEST(Stamps, CurrentTimeIsThePresentUtcSecondCutDown)
{
    // Rounding up would show as a stamp past the second read just after.
    for (int i = 0; i < 2000; ++i) {
        // Both outer readings are cut down to the second too, so the stamp lies between them even
        // if the second turns during the calls.
        const int64_t before = realtimeSecondNow();
        const uint32_t stamp = CurrentTime();
        const int64_t after = realtimeSecondNow();
        ASSERT_GE(int64_t{stamp}, before);
        ASSERT_LE(int64_t{stamp}, after);
    }
}

TEST(Stamps, GetSysTimeReadsTheSameFieldsAsGetTimeOfCurrentTime)
{
    Fields now{};
    uint32_t stamp = 0;
    ASSERT_TRUE(getSysTimeWithinOneSecond(&now, &stamp)) << "no two readings within one second";
    EXPECT_EQ(now, getTime(stamp));
}

// Days and dates are worked in 32 bits near 1970 and in 64 bits beyond:
// both sides of each switch agree.
TEST(Calendar, DaysAndDatesAgreeOnBothSidesOfTheSwitchToWideArithmetic)
{
    for (int64_t year : {-5000000LL, -1000001LL, -1000000LL, -999999LL, -1LL, 0LL, 1969LL, 2106LL,
                         999999LL, 1000000LL, 1000001LL, 5000000LL}) {
        for (const auto &[month, day] : {std::pair{1, 1}, {2, 28}, {3, 1}, {12, 31}}) {
            const int64_t days = mf::daysFromCivil(year, month, day);
            const mf::CivilDate date = mf::civilFromDays(days);
            EXPECT_EQ(date.year, year);
            EXPECT_EQ(date.month, month) << year;
            EXPECT_EQ(date.day, day) << year;
        }
        // The two days may be worked in different widths next to a switch, so a disagreement would
        // show as a year of the wrong length.
        EXPECT_EQ(mf::daysFromCivil(year + 1, 1, 1) - mf::daysFromCivil(year, 1, 1),
                  mf::isLeapYear(year) ? 366 : 365)
            << year;
    }
    for (int64_t edge : {int64_t{1} << 28, -(int64_t{1} << 28)})
        for (int64_t days = edge - 2; days <= edge + 2; ++days) {
            const mf::CivilDate date = mf::civilFromDays(days);
            EXPECT_EQ(mf::daysFromCivil(date.year, date.month, date.day), days);
        }
    // Every day of the stamps' years, and days spread over the 32-bit
    // range: each the day after the one before it.
    const auto next = [](mf::CivilDate d) {
        // Steps through month and year ends by the length of the month alone, so the expected date
        // does not come from civilFromDays: 31 December 1969 gives 1 January 1970.
        if (d.day < mf::daysInMonth(d.year, d.month))
            return mf::CivilDate{d.year, d.month, d.day + 1};
        return d.month < 12 ? mf::CivilDate{d.year, d.month + 1, 1} : mf::CivilDate{d.year + 1, 1, 1};
    };
    const auto expectDayAfter = [&](int64_t days) {
        const mf::CivilDate before = mf::civilFromDays(days - 1), date = mf::civilFromDays(days);
        const mf::CivilDate owed = next(before);
        // A failed ASSERT leaves only this lambda; the loops that call it carry on with the next
        // day.
        ASSERT_TRUE(date.year == owed.year && date.month == owed.month && date.day == owed.day) << days;
        ASSERT_EQ(mf::daysFromCivil(date.year, date.month, date.day), days);
    };
    // Runs from 1967 into 2108; the last stamp falls on day 49710.
    for (int64_t days = -800; days < 50500; ++days)
        expectDayAfter(days);
    // Starts one above the edge because expectDayAfter also reads the day before.
    for (int64_t days = -(int64_t{1} << 28) + 1; days < (int64_t{1} << 28); days += 9973)
        expectDayAfter(days);
    // Steps of a second and of a whole day around each edge put both day boundaries and the change
    // of width under test, for seconds before 1970 as well.
    for (int64_t edge : {int64_t{1} << 35, -(int64_t{1} << 35)})
        for (int64_t step : {-86401, -86400, -1, 0, 1, 86399, 86400})
            EXPECT_EQ(mf::daysOfSeconds(edge + step), mf::floorDivide(edge + step, 86400))
                << edge + step;
}

} // namespace
