// The two ways mfhost stops before its macro runs.
#pragma once

#include <stdexcept>

#include "tool_options.h"

namespace mfhost {

using mftool::UsageError; // a bad command line (exit status 2)

// Something the host needs is not there: the library, one of its exports, a
// serial device, a listening port (exit status 3).
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace mfhost
