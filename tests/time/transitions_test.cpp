// Every change of the local offset from 1970 to 2106, as the C library sees
// it, against the stamp exports at the seconds around it.
#include "c_library.h"
#include "time_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace timetest;

constexpr int64_t kDay = 86400;
constexpr int64_t kLastStamp = 4294967294; // the last stamp MakeTime gives

struct Transition {
    int64_t at; // the first second of the new offset
    long before, after;
};

long cOffset(int64_t utc)
{
    long offset = 0;
    cLocal(utc, &offset);
    return offset;
}

// Half-day steps over the stamp range, each change of offset narrowed down
// to its second. Two changes within half a day would hide each other; no
// zone has such. The scan starts a day in: Windows' C runtime reads nothing
// before local 1970, which west of UTC the first hours are.
std::vector<Transition> cTransitions()
{
    std::vector<Transition> found;
    const int64_t end = int64_t{kAllOnes} + kDay;
    for (int64_t from = kDay; from < end; from += kDay / 2) {
        const int64_t to = from + kDay / 2;
        const long before = cOffset(from), after = cOffset(to);
        if (before == after)
            continue;
        int64_t lo = from, hi = to; // offset before at lo, after at hi
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (cOffset(mid) == before ? lo : hi) = mid;
        }
        found.push_back({hi, before, after});
    }
    return found;
}

// The stamp MakeTime owes for fields first shown at utc (none: never shown).
uint32_t owed(std::optional<int64_t> utc)
{
    return utc && *utc >= 0 && *utc <= kLastStamp ? static_cast<uint32_t>(*utc) : kAllOnes;
}

struct ZoneTransitions {
    const char *tz;
    size_t atLeast; // changes the C library must find, so that the test has teeth
};

// The zones of the transition test: each one's changes in 1970..2106.
constexpr ZoneTransitions kZoneTransitions[] = {
    {"UTC", 0},
    {"America/New_York", 270},
    {"Europe/Berlin", 250},
    {"Asia/Tokyo", 0},
    {"Australia/Sydney", 265},
    {"Australia/Lord_Howe", 245},
    {"EST5EDT", 200},
    {"CET-1CEST,M3.5.0,M10.5.0/3", 200},
    {"JST-9", 0},
};

class Transitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        for (const ZoneTransitions &z : kZoneTransitions)
            if (tz && std::strcmp(z.tz, tz) == 0)
                zone = &z;
        if (!zone)
            GTEST_SKIP() << "no transition count known for TZ=" << (tz ? tz : "");
        cResetZone();
        transitions = cTransitions();
    }

    // GetTime of the seconds before and after, and MakeTime of their fields.
    void expectReadingsAround(const Transition &t)
    {
        for (int64_t utc : {t.at - 1, t.at}) {
            if (utc < 0 || utc > int64_t{kAllOnes})
                continue;
            const Fields c = cLocal(utc);
            if (!cReadingTrusted(c))
                continue;
            EXPECT_EQ(getTime(static_cast<uint32_t>(utc)), c) << "GetTime(" << utc << ")";
        }
    }

    void expectJoinsAround(const Transition &t)
    {
        // The last local second before the change and the first after it.
        const Fields lastBefore = cLocal(t.at - 1), firstAfter = cLocal(t.at);
        if (!cReadingTrusted(lastBefore) || !cReadingTrusted(firstAfter))
            return;
        if (t.after > t.before) {
            EXPECT_EQ(makeTime(lastBefore), owed(t.at - 1)) << lastBefore;
            EXPECT_EQ(makeTime(firstAfter), owed(t.at)) << firstAfter;
            // Local seconds t.at + before .. t.at + after - 1 never show.
            EXPECT_EQ(makeTime(cUtc(t.at + t.before)), kAllOnes) << "first skipped";
            EXPECT_EQ(makeTime(cUtc(t.at + t.after - 1)), kAllOnes) << "last skipped";
        } else {
            // The repeated stretch runs from firstAfter to lastBefore; each
            // gives its first moment, before the change.
            const int64_t width = t.before - t.after;
            EXPECT_EQ(makeTime(lastBefore), owed(t.at - 1)) << lastBefore;
            EXPECT_EQ(makeTime(firstAfter), owed(t.at - width)) << firstAfter;
            EXPECT_EQ(makeTime(cLocal(t.at - width - 1)), owed(t.at - width - 1)) << "just before";
            EXPECT_EQ(makeTime(cLocal(t.at + width)), owed(t.at + width)) << "just after";
        }
    }

    const ZoneTransitions *zone = nullptr;
    std::vector<Transition> transitions;
};

TEST_F(Transitions, EveryChangeOfOffsetReadsAndJoinsAsTheCLibrarySays)
{
    EXPECT_GE(transitions.size(), zone->atLeast);
    for (const Transition &t : transitions) {
        SCOPED_TRACE(::testing::Message() << "change at " << t.at << " from " << t.before
                                          << " to " << t.after);
        expectReadingsAround(t);
        expectJoinsAround(t);
        if (HasFailure())
            break; // one change's failures tell the story
    }
}

} // namespace
