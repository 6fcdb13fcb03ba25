// The two ways mfhost stops before its macro runs.
#pragma once

#include <stdexcept>

namespace mfhost {

// A bad command line (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something the host needs is not there: the library, one of its exports, a
// serial device, a listening port (exit status 3).
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace mfhost
