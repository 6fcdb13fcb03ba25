// The groups of checks. Each runs against the loaded library, writes what it
// finds into its Group and stops at the run's deadline.
#pragma once

#include "library.h"
#include "options.h"
#include "report.h"

#include <chrono>
#include <string>

namespace mfcheck {

struct Deadline {
    std::chrono::steady_clock::time_point at;
    bool passed() const { return std::chrono::steady_clock::now() >= at; }
};

struct Context {
    const Options &options;
    const LoadedLibrary &library;
    Deadline deadline;
    std::string scratch; // a folder of the run's own, removed at the end
};

void checkLibrary(const Context &context, Group &group);
void checkTime(const Context &context, Group &group);
void checkDelay(const Context &context, Group &group);
void checkClient(const Context &context, Group &group);
void checkMailbox(const Context &context, Group &group);
void checkSerial(const Context &context, Group &group);

} // namespace mfcheck
