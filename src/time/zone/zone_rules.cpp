#include "time/zone/zone_rules.h"

#include "time/zone/calendar.h"

namespace mf {

namespace {

// The weekday (0 Sunday) of a day counted from 1970-01-01, a Thursday.
int64_t weekdayOf(int64_t day) { return ((day % 7) + 11) % 7; }

int64_t localSecondsOf(const DayRule &rule, int64_t year)
{
    int64_t day = daysFromCivil(year, 1, 1); // since 1970-01-01
    switch (rule.kind) {
    case DayRule::JulianNoLeap:
        day += rule.day - 1 + (isLeapYear(year) && rule.day >= 60 ? 1 : 0);
        break;
    case DayRule::DayOfYear:
        day += rule.day;
        break;
    case DayRule::MonthWeekDay: {
        // The first such weekday, then a week on per week number while the
        // month lasts; week 5 is the last, and so is any week past it.
        const int64_t first = daysFromCivil(year, rule.month, 1);
        int64_t date = rule.weekday - weekdayOf(first);
        if (date < 0)
            date += 7;
        for (int32_t week = 1; week < rule.week && date + 7 < daysInMonth(year, rule.month); ++week)
            date += 7;
        day = first + date;
        break;
    }
    }
    return day * kSecondsPerDay + rule.second;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A POSIX TZ string taken apart the way the C library does it: its numbers
// as its scanf reads "%hu" (blanks and a sign first, 16 bits kept), a rule
// it gives up on keeping what it had read, and every value it did not read
// zero.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

    char peek(size_t ahead = 0) const
    {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }
    bool atEnd() const { return at_ >= text_.size(); }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++at_;
        return true;
    }

    // Three letters or more, or "<...>" of three or more letters, digits
    // and signs.
    bool name()
    {
        const size_t start = at_;
        while (isLetter(peek()))
            ++at_;
        if (at_ - start >= 3)
            return true;
        at_ = start;
        if (!take('<'))
            return false;
        const size_t inner = at_;
        while (isLetter(peek()) || isDigit(peek()) || peek() == '+' || peek() == '-')
            ++at_;
        const size_t length = at_ - inner;
        if (take('>') && length >= 3)
            return true;
        at_ = start;
        return false;
    }

    // An offset east of UTC; the standard one must start with a sign or a
    // digit. A summer offset missing is an hour more than standard time.
    bool offset(bool summer, int32_t standard, int32_t *seconds)
    {
        if (!summer && !(peek() == '+' || peek() == '-' || isDigit(peek())))
            return false;
        const int32_t sign = take('-') ? 1 : (take('+'), -1);
        uint16_t hms[3] = {0, 0, 0};
        if (clock(hms) == 0) {
            *seconds = summer ? standard + 3600 : 0;
            return summer;
        }
        const int32_t hours = hms[0] > 24 ? 24 : hms[0];
        const int32_t minutes = hms[1] > 59 ? 59 : hms[1];
        const int32_t secs = hms[2] > 59 ? 59 : hms[2];
        *seconds = sign * (hours * 3600 + minutes * 60 + secs);
        return true;
    }

    // ",date[/time]"; false when given up on, with what was read kept in
    // rule. Nothing at all is the United States' dates.
    bool rule(bool end, DayRule *rule)
    {
        take(',');
        if (!date(end, rule))
            return false;
        if (!atEnd() && peek() != '/' && peek() != ',')
            return false;
        if (!take('/')) {
            rule->second = 7200;
            return true;
        }
        if (atEnd())
            return false;
        const bool negative = take('-');
        uint16_t hms[3] = {2, 0, 0};
        clock(hms);
        rule->second = (negative ? -1 : 1) * (hms[0] * 3600 + hms[1] * 60 + hms[2]);
        return true;
    }

private:
    bool date(bool end, DayRule *rule)
    {
        if (peek() == 'J' || isDigit(peek())) {
            rule->kind = take('J') ? DayRule::JulianNoLeap : DayRule::DayOfYear;
            if (!isDigit(peek()))
                return false;
            const uint64_t day = digits();
            if (day > 365 || (rule->kind == DayRule::JulianNoLeap && day == 0))
                return false;
            rule->day = static_cast<int32_t>(day);
            return true;
        }
        if (take('M')) {
            rule->kind = DayRule::MonthWeekDay;
            int32_t *parts[3] = {&rule->month, &rule->week, &rule->weekday};
            for (int i = 0; i < 3; ++i) {
                const auto value = i == 0 || take('.') ? number() : std::nullopt;
                if (!value)
                    return false;
                *parts[i] = *value;
            }
            return rule->month >= 1 && rule->month <= 12 && rule->week >= 1 && rule->week <= 5
                && rule->weekday <= 6;
        }
        if (!atEnd())
            return false;
        *rule = end ? DayRule{DayRule::MonthWeekDay, 11, 1, 0, 0, 0}
                    : DayRule{DayRule::MonthWeekDay, 3, 2, 0, 0, 0};
        return true;
    }

    // Decimal digits, the count held at the largest 64-bit value.
    uint64_t digits()
    {
        uint64_t value = 0;
        bool over = false;
        for (; isDigit(peek()); ++at_) {
            const auto digit = static_cast<uint64_t>(peek() - '0');
            over = over || value > (UINT64_MAX - digit) / 10;
            value = value * 10 + digit;
        }
        return over ? UINT64_MAX : value;
    }

    // Blanks, a sign, then at least one digit; a minus counts modulo 2^64
    // and the low 16 bits are kept. Nothing is taken when there is no digit.
    std::optional<int32_t> number()
    {
        const size_t start = at_;
        while (isBlank(peek()))
            ++at_;
        const bool negative = take('-');
        if (!negative)
            take('+');
        if (!isDigit(peek())) {
            at_ = start;
            return std::nullopt;
        }
        uint64_t value = digits();
        if (negative && value != UINT64_MAX)
            value = 0 - value;
        return static_cast<int32_t>(value & 0xFFFF);
    }

    // hh[:mm[:ss]] into hms, each part read only when there; returns how
    // many were read and stops after the last of them.
    int clock(uint16_t hms[3])
    {
        int read = 0;
        for (; read < 3; ++read) {
            const size_t start = at_;
            const auto value = read == 0 || take(':') ? number() : std::nullopt;
            if (!value) {
                at_ = start;
                break;
            }
            hms[read] = static_cast<uint16_t>(*value);
        }
        return read;
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool monthKnown(const DayRule &rule)
{
    return rule.kind != DayRule::MonthWeekDay || (rule.month >= 1 && rule.month <= 12);
}

} // namespace

int64_t yearOfSeconds(int64_t seconds)
{
    return civilFromDays(daysOfSeconds(seconds)).year;
}

SummerSpan summerSpanIn(const YearRules &rules, int64_t year)
{
    return {localSecondsOf(rules.start, year) - rules.standardOffset,
            localSecondsOf(rules.end, year) - rules.summerOffset};
}

int32_t offsetUnder(const YearRules &rules, int64_t year, int64_t utcSeconds)
{
    if (!rules.hasSummer)
        return rules.standardOffset;
    const SummerSpan span = summerSpanIn(rules, year);
    const bool summer = span.start > span.end
                            ? utcSeconds >= span.start || utcSeconds < span.end
                            : utcSeconds >= span.start && utcSeconds < span.end;
    return summer ? rules.summerOffset : rules.standardOffset;
}

int32_t offsetUnderPosixRules(const YearRules &rules, int64_t utcSeconds)
{
    const int64_t year = yearOfSeconds(utcSeconds);
    if (year >= 1970 || !rules.hasSummer)
        return offsetUnder(rules, year, utcSeconds);
    // The year's changes moved from its 1 January to 1970's.
    return offsetUnder(rules, year, utcSeconds + daysFromCivil(year, 1, 1) * kSecondsPerDay);
}

// POSIX offsets count west of UTC: EST5 is five hours behind.
std::optional<YearRules> parsePosixRules(std::string_view text, RuleFile ruleFile, YearRules *read)
{
    YearRules ignored;
    YearRules &rules = read ? *read : ignored;
    rules = YearRules{};
    Reader in(text);
    rules.start = rules.end = DayRule{DayRule::DayOfYear, 0, 0, 0, 0, 0};
    if (!in.name() || !in.offset(false, 0, &rules.standardOffset)) {
        rules = YearRules{};
        return rules; // UTC
    }
    if (in.atEnd())
        return rules;
    rules.hasSummer = true;
    if (in.name()) {
        in.offset(true, rules.standardOffset, &rules.summerOffset);
        if (ruleFile == RuleFile::Read && (in.atEnd() || (in.peek() == ',' && in.peek(1) == '\0')))
            return std::nullopt;
    }
    if (in.rule(false, &rules.start))
        in.rule(true, &rules.end);
    if (!monthKnown(rules.start) || !monthKnown(rules.end))
        return std::nullopt;
    return rules;
}

} // namespace mf
