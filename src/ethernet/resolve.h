// Private to the library: name lookup through the operating system, one file
// per platform (resolve_posix.cpp, resolve_win.cpp), chosen in CMake. Qt's
// own lookup sets up machinery that needs an application object and
// complains in a process without one.
#ifndef MF_ETHERNET_RESOLVE_H
#define MF_ETHERNET_RESOLVE_H

#include <string>
#include <vector>

namespace mf {

// The numeric addresses of a host name for a stream connection, in the
// order the system prefers; none when the name does not resolve.
std::vector<std::string> numericAddresses(const char *host);

} // namespace mf

#endif
