// mfcheck's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_options.h"

namespace mfcheck {

using mftool::Endpoint;
using mftool::UsageError; // a bad command line (exit status 2)

struct Options {
    std::string hostDir;
    std::string library; // empty: the one a host in hostDir loads
    std::vector<std::string> groups; // empty: every group its options allow
    std::string reportFile;
    std::optional<std::string> zone; // TZ for this process only
    uint32_t seed = 1;
    bool verbose = false;
    bool help = false;
    std::optional<Endpoint> tcp;
    std::optional<std::vector<uint8_t>> send;
    // One end looped back, or two ends of a pair: "DEVICE,BAUD,FRAME".
    std::vector<std::string> com;
    // Loaded before the library, in this order.
    std::vector<std::string> preload;
    // The host's executable and modules whose port class code is read.
    std::vector<std::string> portFiles;
};

// The groups in the order they run; serial only with --com.
const std::vector<std::string> &groupNames();

Options parseOptions(int argc, char **argv);
std::string usageText();

} // namespace mfcheck
