/*
 * Turns a POSIX TZ string into yearly rules, and those rules into the UTC seconds of the changes
 * and the offset in force at a given second. parsePosixRules runs a Reader over the text once,
 * left to right, and gives a whole YearRules or nothing. summerSpanIn dates both rules for one
 * year through localSecondsOf and moves them to UTC; offsetUnder compares a second with that span.
 * Nothing is kept between calls, and the caller picks the year.
 */
#include "time/zone_rules.h"

#include "time/calendar.h"

namespace mf {

namespace {

int64_t localSecondsOf(const DayRule &rule, int64_t year)
{
    int64_t day = 0; // since 1970-01-01
    switch (rule.kind) {
    case DayRule::JulianNoLeap:
        // Day 60 is 1 March in every year, so from there on a leap year adds the day that the rule
        // does not count.
        day = daysFromCivil(year, 1, 1) + rule.day - 1
            + (isLeapYear(year) && rule.day >= 60 ? 1 : 0);
        break;
    case DayRule::DayOfYear:
        day = daysFromCivil(year, 1, 1) + rule.day;
        break;
    case DayRule::MonthWeekDay: {
        const int64_t first = daysFromCivil(year, rule.month, 1);
        // The remainder is -6..6, negative before 1970; adding 11 (Thursday's 4 plus 7) keeps the
        // sum positive, so Sunday comes out as 0.
        const int64_t firstWeekday = ((first % 7) + 11) % 7; // 1970-01-01 was a Thursday
        // The first such weekday, then whole weeks on: for M3.2.0 in 2024 the 1st is a Friday (5),
        // giving 1 + 2 + 7, 10 March.
        int64_t date = 1 + (rule.weekday - firstWeekday + 7) % 7 + 7 * (rule.week - 1);
        // Week 5 can pass the month's end: M10.5.0 in 2024 gives 34, which steps back to 27.
        while (date > daysInMonth(year, rule.month))
            date -= 7;
        day = first + date - 1;
        break;
    }
    }
    return day * kSecondsPerDay + rule.second;
}

// Parsing a POSIX TZ string, one piece at a time.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }
    // Moves on only at a match, so optional parts can be tried without losing the place.
    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    // "ABC" or "<+03>"; at least three characters.
    bool name()
    {
        size_t length = 0;
        if (take('<')) {
            while (at_ < text_.size() && text_[at_] != '>') {
                ++at_;
                ++length;
            }
            return take('>') && length >= 3;
        }
        while (at_ < text_.size() && isLetter(text_[at_])) {
            ++at_;
            ++length;
        }
        return length >= 3;
    }

    std::optional<int32_t> number(int32_t most)
    {
        int32_t value = 0;
        size_t digits = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_++] - '0');
            // Tested after each digit, so a long run of digits stops before value can overflow.
            if (value > most)
                return std::nullopt;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to most.
    std::optional<int32_t> clock(int32_t mostHours)
    {
        const bool negative = take('-');
        if (!negative)
            take('+');
        const auto hours = number(mostHours);
        if (!hours)
            return std::nullopt;
        int32_t seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(59);
                if (!secs)
                    return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign is applied last so that it covers minutes and seconds too: -0:30 gives -1800.
        return negative ? -seconds : seconds;
    }

    std::optional<DayRule> rule()
    {
        DayRule r;
        if (take('M')) {
            const auto month = number(12);
            // A missing dot counts as a missing number, so the one test below rejects both.
            const auto week = take('.') ? number(5) : std::nullopt;
            const auto weekday = week && take('.') ? number(6) : std::nullopt;
            if (!month || *month < 1 || !week || *week < 1 || !weekday)
                return std::nullopt;
            r.kind = DayRule::MonthWeekDay;
            r.month = *month;
            r.week = *week;
            r.weekday = *weekday;
        } else if (take('J')) {
            const auto day = number(365);
            if (!day || *day < 1)
                return std::nullopt;
            r.kind = DayRule::JulianNoLeap;
            r.day = *day;
        } else {
            const auto day = number(365);
            if (!day)
                return std::nullopt;
            r.kind = DayRule::DayOfYear;
            r.day = *day;
        }
        // Without a time the rule keeps DayRule's default of 7200, 02:00.
        if (take('/')) {
            const auto second = clock(167);
            if (!second)
                return std::nullopt;
            r.second = *second;
        }
        return r;
    }

private:
    static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

int64_t yearOfSeconds(int64_t seconds)
{
    return civilFromDays(daysOfSeconds(seconds)).year;
}

SummerSpan summerSpanIn(const YearRules &rules, int64_t year)
{
    // Each change is read on the clock in force just before it, hence the two different offsets.
    return {localSecondsOf(rules.start, year) - rules.standardOffset,
            localSecondsOf(rules.end, year) - rules.summerOffset};
}

int32_t offsetUnder(const YearRules &rules, int64_t year, int64_t utcSeconds)
{
    if (!rules.hasSummer)
        return rules.standardOffset;
    const SummerSpan span = summerSpanIn(rules, year);
    // With the start after the end, summer covers both ends of the year, so either condition is
    // enough.
    const bool summer = span.start < span.end
                            ? utcSeconds >= span.start && utcSeconds < span.end
                            : utcSeconds >= span.start || utcSeconds < span.end;
    return summer ? rules.summerOffset : rules.standardOffset;
}

// POSIX offsets count west of UTC: EST5 is five hours behind.
std::optional<YearRules> parsePosixRules(std::string_view text)
{
    Reader in(text);
    YearRules rules;
    if (!in.name())
        return std::nullopt;
    const auto standard = in.clock(24);
    if (!standard)
        return std::nullopt;
    rules.standardOffset = -*standard;
    if (in.atEnd())
        return rules;
    if (!in.name())
        return std::nullopt;
    rules.hasSummer = true;
    // Summer time is one hour ahead unless the string gives its own offset.
    rules.summerOffset = rules.standardOffset + 3600;
    // Only peeked at, because the comma must still be there for the take below.
    if (in.peek() != ',') {
        const auto summer = in.clock(24);
        if (!summer)
            return std::nullopt;
        rules.summerOffset = -*summer;
    }
    // Without rules the C library takes them from a file of its own.
    if (!in.take(','))
        return std::nullopt;
    const auto start = in.rule();
    if (!start || !in.take(','))
        return std::nullopt;
    const auto end = in.rule();
    if (!end || !in.atEnd())
        return std::nullopt;
    rules.start = *start;
    rules.end = *end;
    return rules;
}

} // namespace mf
