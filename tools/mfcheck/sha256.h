// SHA-256 of a file, for the report's name of the library that was checked.
#pragma once

#include <optional>
#include <string>

namespace mfcheck {

// Lower-case hex digest; nullopt when the file cannot be read.
std::optional<std::string> fileSha256(const std::string &path);

} // namespace mfcheck
