// What the checks found, kept until the end so that the report can lead
// with the verdict: per group its figures (lines a person reads, units
// included) and its differences (an instant or offset, both answers and
// the rule it falls in).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace mfcheck {

// printf into a std::string.
std::string strf(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));

struct Difference {
    std::string where;    // the instant or offset
    std::string answers;  // "library: ...; reference: ..."
    std::string rule;     // the rule of the zone data, the step, the setting
};

class Group {
public:
    explicit Group(std::string name) : name_(std::move(name)) {}

    const std::string &name() const { return name_; }
    void figure(const std::string &line) { figures_.push_back(line); }
    // A figure shown only with -v.
    void detail(const std::string &line) { details_.push_back(line); }
    void differ(Difference difference);
    // A failure that is no comparison (a peer that never connected).
    void fail(const std::string &what);
    // A check that could not run here, and why; not a failure.
    void skip(const std::string &what) { figures_.push_back("skipped: " + what); }

    bool passed() const { return differenceCount_ == 0 && failures_.empty(); }
    long differenceCount() const { return differenceCount_; }
    const std::vector<Difference> &differences() const { return differences_; }
    const std::vector<std::string> &failures() const { return failures_; }
    const std::vector<std::string> &figures() const { return figures_; }
    const std::vector<std::string> &details() const { return details_; }

    // Differences kept for the report; the rest are only counted.
    static constexpr size_t kKept = 200;

private:
    std::string name_;
    std::vector<std::string> figures_, details_, failures_;
    std::vector<Difference> differences_;
    long differenceCount_ = 0;
};

// The whole report: verdict, differences, each group's figures, verdict.
std::string reportText(const std::vector<Group> &groups, const std::vector<std::string> &header,
                       bool verbose, std::chrono::milliseconds took);

bool allPassed(const std::vector<Group> &groups);

} // namespace mfcheck
