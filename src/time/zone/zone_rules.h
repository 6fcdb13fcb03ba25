// Private to the library: a year's daylight-saving rules, as a POSIX TZ
// string or the Windows zone data state them: a standard offset, and maybe
// a summer offset from a start day and time to an end day and time.
#ifndef MF_TIME_ZONE_RULES_H
#define MF_TIME_ZONE_RULES_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace mf {

// A day of the year and a time on it, in local wall-clock seconds.
struct DayRule {
    enum Kind : uint8_t {
        MonthWeekDay, // weekday (0 Sunday) of week 1..5 (5: the last) of month
        JulianNoLeap, // day 1..365, 29 February never counted
        DayOfYear,    // day 0..365, 29 February counted
    };
    Kind kind = MonthWeekDay;
    int32_t month = 0, week = 0, weekday = 0, day = 0;
    int32_t second = 7200; // of the day, may pass 24 h or be negative
};

struct YearRules {
    int32_t standardOffset = 0; // seconds east of UTC
    int32_t summerOffset = 0;
    bool hasSummer = false;
    DayRule start; // in standard time
    DayRule end;   // in summer time
};

// The UTC seconds at which summer time starts and ends in a year; a start
// after the end is summer time over New Year, a start at the end none.
struct SummerSpan {
    int64_t start, end;
};
SummerSpan summerSpanIn(const YearRules &rules, int64_t year);

// The offset the rules put in force at a UTC second, with the year's
// changes taken from the given year.
int32_t offsetUnder(const YearRules &rules, int64_t year, int64_t utcSeconds);

// The offset POSIX rules put in force at a UTC second as the C library
// applies them: the changes of that second's year, where a year before
// 1970 has its dates counted from 1970-01-01 (its month lengths and
// weekdays its own). Only joins of local fields near stamp 0 meet it.
int32_t offsetUnderPosixRules(const YearRules &rules, int64_t utcSeconds);

// The year (astronomical) of a second counted as if UTC.
int64_t yearOfSeconds(int64_t seconds);

// A POSIX TZ string read as the C library reads it, down to its defaults
// and to what it makes of a string it gives up on part way ("EST5EDT",
// "<+03>-3", "STD0DST-1,J100/0,J100/12"; a standard name or offset it
// refuses is UTC). None where the C library's reading comes from elsewhere:
// a summer name without rules, which takes the rules of the posixrules
// file when ruleFile says there is one it reads (else the United States'
// dates), and a month outside 1..12 left behind by a rule it gave up on;
// read then holds the offsets all the same.
enum class RuleFile { Read, Absent };
std::optional<YearRules> parsePosixRules(std::string_view text, RuleFile ruleFile = RuleFile::Read,
                                         YearRules *read = nullptr);

} // namespace mf

#endif
