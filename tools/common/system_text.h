// The system's own words for a Windows error code, without the line end.
#pragma once

#include <string>

namespace mftool {

std::string systemText(unsigned long error);

} // namespace mftool
