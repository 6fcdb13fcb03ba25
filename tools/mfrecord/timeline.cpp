/*
 * Decides which calls of a record a filter lets through and prints those with their times. accepts
 * is shared with replay and needs call.kinds set, as parseCall leaves it. showTimeline follows
 * record.lines, so notes keep their places among the calls, and it prints them whatever the filter
 * says.
 */
#include "views.h"

#include <algorithm>

namespace mfrecord {

namespace {

// The part of a wall clock text that bound compares with: the time alone
// when bound has no date.
std::string comparable(const std::string &wall, const std::string &bound)
{
    // A time alone has at most 12 characters, as in "21:59:01.123"; offset 11 skips the date and
    // its space.
    return bound.size() > 12 ? wall : wall.substr(11);
}

} // namespace

bool Filter::accepts(const RecordedCall &call) const
{
    if (!threads.empty() && !threads.count(call.thread))
        return false;
    if (!(groups >> static_cast<int>(call.kinds->group) & 1u))
        return false;
    if (!from.empty() && comparable(call.wall, from).compare(0, from.size(), from) < 0)
        return false;
    // Compares only as many characters as the bound has, so a bound of "21:59:01" still takes in
    // 21:59:01.999.
    if (!to.empty() && comparable(call.wall, to).compare(0, to.size(), to) > 0)
        return false;
    return true;
}

int showTimeline(const Record &record, const Filter &filter, std::FILE *out)
{
    double start = -1;
    int shown = 0;
    for (const auto &[index, note] : record.lines) {
        if (index < 0) {
            std::fprintf(out, "%s\n", note.c_str());
            continue;
        }
        const RecordedCall &c = record.calls[static_cast<std::size_t>(index)];
        if (!filter.accepts(c))
            continue;
        if (start < 0)
            start = c.mono;
        // Cuts after the seconds, so the text starts with the thread.
        const std::string call = c.text.substr(c.text.find(' ', 24) + 1);
        std::fprintf(out, "%s %+12.3f ms  %s\n", c.wall.c_str(), (c.mono - start) * 1e3, call.c_str());
        ++shown;
    }
    for (int line : record.unreadable)
        std::fprintf(out, "line %d is no record line\n", line);
    std::fprintf(out, "mfrecord: %d of %zu calls shown\n", shown, record.calls.size());
    return 0;
}

} // namespace mfrecord
