/*
 * Collects what the groups found and turns it into the final text. Group stores failures and
 * differences as they come in; reportText then builds the verdict, lists the details of failed
 * groups and adds the figures of all groups. A group passes on its counts alone, so one whose
 * checks were skipped still passes.
 */
#include "report.h"

#include <cstdarg>

namespace mfcheck {

std::string strf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative size and so an empty string.
    std::string text(size > 0 ? size_t(size) : 0, '\0');
    // The extra byte is the terminator, which lands on the one the string already keeps after its
    // text.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Group::differ(Difference difference)
{
    // Past kKept the difference is dropped but still counted, so memory stays bounded while the
    // verdict and totals remain exact.
    if (differences_.size() < kKept)
        differences_.push_back(std::move(difference));
    ++differenceCount_;
}

void Group::fail(const std::string &what) { failures_.push_back(what); }

bool allPassed(const std::vector<Group> &groups)
{
    for (const Group &group : groups)
        if (!group.passed())
            return false;
    return true;
}

namespace {

std::string verdict(const std::vector<Group> &groups, std::chrono::milliseconds took)
{
    std::string failed;
    long differences = 0, failures = 0;
    for (const Group &group : groups) {
        if (group.passed())
            continue;
        // Only failed groups reach this point, so an empty list after the loop means that
        // everything passed, also when there are no groups.
        failed += (failed.empty() ? "" : ", ") + group.name();
        differences += group.differenceCount();
        failures += long(group.failures().size());
    }
    const double seconds = double(took.count()) / 1000.0;
    if (failed.empty())
        return strf("mfcheck: PASSED, every check of %zu group%s (%.1f s)", groups.size(),
                    groups.size() == 1 ? "" : "s", seconds);
    return strf("mfcheck: FAILED in %s: %ld difference%s, %ld other failure%s (%.1f s)",
                failed.c_str(), differences, differences == 1 ? "" : "s", failures,
                failures == 1 ? "" : "s", seconds);
}

void appendDifferences(std::string &text, const Group &group)
{
    for (const std::string &failure : group.failures())
        text += strf("  %s: %s\n", group.name().c_str(), failure.c_str());
    for (const Difference &d : group.differences())
        text += strf("  %s: %s\n      %s\n      rule: %s\n", group.name().c_str(), d.where.c_str(),
                     d.answers.c_str(), d.rule.c_str());
    // With 250 differences counted and 200 kept, the report says that 50 more are not listed.
    const long more = group.differenceCount() - long(group.differences().size());
    if (more > 0)
        text += strf("  %s: %ld more difference%s not listed\n", group.name().c_str(), more,
                     more == 1 ? "" : "s");
}

} // namespace

std::string reportText(const std::vector<Group> &groups, const std::vector<std::string> &header,
                       bool verbose, std::chrono::milliseconds took)
{
    // Built once and used as both first and last line, so the two cannot disagree.
    const std::string last = verdict(groups, took);
    std::string text = last + "\n";
    if (!allPassed(groups)) {
        text += "\nDifferences and failures\n";
        for (const Group &group : groups)
            appendDifferences(text, group);
    }
    text += "\n";
    for (const std::string &line : header)
        text += line + "\n";
    for (const Group &group : groups) {
        text += strf("\n== %s: %s\n", group.name().c_str(), group.passed() ? "passed" : "FAILED");
        for (const std::string &line : group.figures())
            text += "  " + line + "\n";
        if (verbose)
            for (const std::string &line : group.details())
                text += "  " + line + "\n";
    }
    return text + "\n" + last + "\n";
}

} // namespace mfcheck
