// Runs mfhost as a child process and collects what it prints.
#pragma once

#include <string>
#include <vector>

namespace mfhost_test {

struct Run {
    int status = -1; // exit status; -1 when it did not exit by itself
    std::string output; // stdout and stderr together
};

// Kills the child and reports status -1 when it runs past timeoutMs, which
// only a hang reaches.
Run runMfhost(const std::vector<std::string> &args, int timeoutMs = 120000);

} // namespace mfhost_test
