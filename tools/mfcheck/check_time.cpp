// GetTime and MakeTime against the system's conversions at every transition
// of the zone from 1970 to 2037 (a second either side), at each New Year's
// midnight (an hour either side), at 29 February and 1 March, and at random
// stamps; GETSYSTIME and CurrentTime against the clock. The clock is only
// read.
#include "checks.h"
#include "reference_time.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <unordered_set>
#include <vector>

namespace mfcheck {
namespace {

constexpr uint32_t kNoStamp = 4294967295u;
constexpr int64_t kScanEnd = 2145916800; // 2038-01-01 00:00:00 UTC
constexpr int kRandomStamps = 100000;

std::string text(const Fields &f)
{
    return strf("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
}

std::string utcText(int64_t stamp) { return text(utcFields(stamp)) + " UTC"; }

std::string offsetText(long offset)
{
    const long magnitude = offset < 0 ? -offset : offset;
    std::string t = strf("UTC%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 3600,
                         magnitude / 60 % 60);
    if (magnitude % 60)
        t += strf(":%02ld", magnitude % 60);
    return t;
}

std::string ruleText(const LocalTime &local)
{
    return strf("%s, %s, %s", local.name.c_str(), offsetText(local.offset).c_str(),
                local.summer ? "summer time" : "standard time");
}

struct Transition {
    int64_t at; // the first second of the new rule
    LocalTime before, after;
};

// The first second in (low, high] whose rule differs from low's.
int64_t firstChange(int64_t low, int64_t high)
{
    const LocalTime start = referenceLocal(low);
    while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        if (referenceLocal(middle).sameRule(start))
            low = middle;
        else
            high = middle;
    }
    return high;
}

std::vector<Transition> transitions()
{
    std::vector<Transition> found;
    LocalTime previous = referenceLocal(0);
    for (int64_t t = 3600; t <= kScanEnd; t += 3600) {
        const LocalTime now = referenceLocal(t);
        if (now.sameRule(previous))
            continue;
        const int64_t at = firstChange(t - 3600, t);
        found.push_back({at, referenceLocal(at - 1), referenceLocal(at)});
        previous = now;
    }
    return found;
}

class TimeCheck {
public:
    TimeCheck(const Context &context, Group &group)
        : exports_(context.library.exports), group_(group), transitions_(transitions())
    {
    }

    // The rule in force at stamp, with the transition that brought it.
    std::string rule(int64_t stamp) const
    {
        const LocalTime local = referenceLocal(stamp);
        auto next = std::upper_bound(transitions_.begin(), transitions_.end(), stamp,
                                     [](int64_t s, const Transition &t) { return s < t.at; });
        if (next == transitions_.begin() || stamp > kScanEnd)
            return ruleText(local);
        const Transition &since = *(next - 1);
        return strf("%s, in force from %s (before: %s)", ruleText(local).c_str(),
                    utcText(since.at).c_str(), ruleText(since.before).c_str());
    }

    // The offsets before and after each transition within two days.
    std::vector<long> offsetsNear(int64_t stamp) const
    {
        std::vector<long> offsets;
        auto t = std::lower_bound(transitions_.begin(), transitions_.end(), stamp - 2 * 86400,
                                  [](const Transition &x, int64_t s) { return x.at < s; });
        for (; t != transitions_.end() && t->at <= stamp + 2 * 86400; ++t)
            offsets.insert(offsets.end(), {t->before.offset, t->after.offset});
        return offsets;
    }

    void getTime(int64_t stamp)
    {
        if (stamp < 0 || stamp > int64_t(kNoStamp) || !stamps_.insert(stamp).second)
            return;
        ++getTimeCalls_;
        Fields got;
        exports_.GetTime(uint32_t(stamp), &got.year, &got.month, &got.day, &got.hour, &got.minute,
                         &got.second);
        const Fields want = referenceLocal(stamp).fields;
        if (got == want)
            return;
        ++byYear_[utcFields(stamp).year];
        group_.differ({strf("GetTime(%lld), %s", static_cast<long long>(stamp),
                            utcText(stamp).c_str()),
                       "library: " + text(got) + "; system: " + text(want), rule(stamp)});
    }

    void makeTime(const Fields &f)
    {
        const int64_t key =
            ((((int64_t(f.year) * 13 + f.month) * 32 + f.day) * 24 + f.hour) * 60 + f.minute) * 61 +
            f.second;
        if (!fields_.insert(key).second)
            return;
        ++makeTimeCalls_;
        const uint32_t got = exports_.MakeTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
        const std::optional<int64_t> stamp = referenceStamp(f, offsetsNear(utcStamp(f)));
        const bool inRange = stamp && *stamp >= 0 && *stamp < int64_t(kNoStamp);
        const uint32_t want = inRange ? uint32_t(*stamp) : kNoStamp;
        if (got == want)
            return;
        const std::string wantText =
            inRange ? strf("%u (%s)", want, utcText(want).c_str())
                    : strf("%u (%s)", want, stamp ? "outside the stamps' range"
                                                  : "no such local time");
        const std::string gotText =
            got == kNoStamp ? strf("%u", got) : strf("%u (%s)", got, utcText(got).c_str());
        ++byYear_[f.year];
        group_.differ({strf("MakeTime(%s), local", text(f).c_str()),
                       "library: " + gotText + "; system: " + wantText,
                       rule(stamp ? *stamp : utcStamp(f))});
    }

    void atTransitions()
    {
        for (const Transition &t : transitions_) {
            for (int64_t s = t.at - 1; s <= t.at + 1; ++s) {
                getTime(s);
                makeTime(referenceLocal(s).fields);
            }
            // The local second after the last one of the old rule: skipped
            // where the clock goes forward, shown twice where it goes back.
            makeTime(utcFields(utcStamp(t.before.fields) + 1));
        }
    }

    void atYearEdges()
    {
        for (int year = 1970; year <= 2037; ++year) {
            for (const Fields &f : {Fields{year - 1, 12, 31, 23, 0, 0}, Fields{year, 1, 1, 0, 0, 0},
                                    Fields{year, 1, 1, 1, 0, 0}, Fields{year, 2, 28, 23, 59, 59},
                                    Fields{year, 2, 29, 0, 0, 0}, Fields{year, 2, 29, 12, 0, 0},
                                    Fields{year, 3, 1, 0, 0, 0}})
                makeTime(f);
            const int64_t newYear = utcStamp({year, 1, 1, 0, 0, 0});
            const int64_t march = utcStamp({year, 3, 1, 0, 0, 0});
            for (int64_t s : {newYear - 3600, newYear, newYear + 3600, march - 86401, march - 1,
                              march, march + 3600})
                getTime(s - referenceLocal(s).offset);
        }
    }

    bool atRandom(uint32_t seed, const Deadline &deadline)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < kRandomStamps; ++i) {
            if (i % 4096 == 0 && deadline.passed())
                return false;
            const int64_t stamp = int64_t(random() & 0xFFFFFFFFu);
            getTime(stamp);
            makeTime(referenceLocal(stamp).fields);
        }
        return true;
    }

    void clock()
    {
        Fields got;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t before = std::time(nullptr);
            exports_.GETSYSTIME(&got.year, &got.month, &got.day, &got.hour, &got.minute, &got.second);
            const uint32_t now = exports_.CurrentTime();
            const std::time_t after = std::time(nullptr);
            bool fieldsSeen = false;
            for (std::time_t t = before; t <= after; ++t)
                fieldsSeen = fieldsSeen || referenceLocal(t).fields == got;
            const bool stampSeen = int64_t(now) >= int64_t(before) && int64_t(now) <= int64_t(after);
            if (fieldsSeen && stampSeen) {
                group_.figure("GETSYSTIME " + text(got) + " and CurrentTime " +
                              std::to_string(now) + " agree with the clock");
                return;
            }
            if (after - before > 1 || attempt == 2) {
                group_.differ({"GETSYSTIME and CurrentTime at " + utcText(before),
                               strf("library: %s, %u; system: %s, %lld", text(got).c_str(), now,
                                    text(referenceLocal(before).fields).c_str(),
                                    static_cast<long long>(before)),
                               rule(before)});
                return;
            }
        }
    }

    void summary(bool complete, uint32_t seed)
    {
        group_.figure(strf("%zu transitions of the zone from 1970 to 2037", transitions_.size()));
        group_.figure(strf("%ld GetTime and %ld MakeTime calls compared, %d random stamps (seed "
                           "%u)%s",
                           getTimeCalls_, makeTimeCalls_, kRandomStamps, seed,
                           complete ? "" : ", cut short by the run's time bound"));
        group_.figure(strf("%ld difference%s", group_.differenceCount(),
                           group_.differenceCount() == 1 ? "" : "s"));
        std::string years;
        for (const auto &[year, count] : byYear_)
            years += strf("%s%d: %ld", years.empty() ? "" : ", ", year, count);
        if (!years.empty())
            group_.figure("differences by year: " + years);
        for (const Transition &t : transitions_)
            group_.detail(strf("transition %s: %s -> %s", utcText(t.at).c_str(),
                               ruleText(t.before).c_str(), ruleText(t.after).c_str()));
        if (!complete)
            group_.fail("the random stamps were cut short by the run's time bound");
    }

private:
    const ExportTable &exports_;
    Group &group_;
    std::vector<Transition> transitions_;
    // Each stamp and each set of fields is compared once.
    std::unordered_set<int64_t> stamps_, fields_;
    std::map<int, long> byYear_;
    long getTimeCalls_ = 0, makeTimeCalls_ = 0;
};

} // namespace

void checkTime(const Context &context, Group &group)
{
    referenceReload();
    group.figure("zone: " + referenceZone());
    TimeCheck check(context, group);
    check.clock();
    check.atTransitions();
    check.atYearEdges();
    const bool complete = check.atRandom(context.options.seed, context.deadline);
    check.summary(complete, context.options.seed);
}

} // namespace mfcheck
