// Private to the library: name lookup through the operating system. The
// system's lookup blocks for as long as its resolver takes, so it runs on a
// short-lived thread of its own while the caller waits no longer than its
// deadline; the thread ends when the system answers, and its answer then
// goes unused. Qt's own lookup sets up machinery that needs an application
// object and complains in a process without one.
#ifndef MF_ETHERNET_RESOLVE_H
#define MF_ETHERNET_RESOLVE_H

#include "ethernet/client_native.h"

#include <string>
#include <vector>

namespace mf {

// The numeric addresses of host for a stream connection, in the order the
// system prefers; none when the name does not resolve before the deadline.
// A numeric address comes back at once, without a lookup.
std::vector<std::string> addressesOf(const char *host, Deadline deadline);

// The system's own lookup, one file per platform (resolve_posix.cpp,
// resolve_win.cpp): blocking, or only numeric addresses when numericOnly.
std::vector<std::string> systemLookup(const char *host, bool numericOnly);

} // namespace mf

#endif
