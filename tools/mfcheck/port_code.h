// What the port class code in a host's executable or module shows of its
// C++ conventions, and the names mfcheck gives the conventions.
#pragma once

#include "serial/decoder/convention.h"

#include <optional>
#include <string>
#include <vector>

namespace mfcheck {

const char *conventionName(mf::decoder::Convention convention);

struct PortCodeReading {
    std::string error; // the file is no 32-bit PE image; nothing else is set
    struct Member {
        std::string name; // "Class::bytesAvailable()"
        mf::decoder::Convention convention;
    };
    // Every exported non-const bytesAvailable() of a class, in export order.
    std::vector<Member> members;
};

PortCodeReading readPortCode(const std::string &file);

} // namespace mfcheck
