// Private to the library: name lookup through the operating system. The
// system's lookup blocks for as long as its resolver takes, so it runs on a
// thread of its own while the caller waits no longer than its deadline; the
// thread ends when the system answers, and an answer that comes too late
// goes unused. At most kMaxLookups such threads are alive at once. Qt's own
// lookup sets up machinery that needs an application object and complains
// in a process without one; the waits are the standard library's, so that
// the client calls no Qt at all.
#ifndef MF_ETHERNET_CLIENT_RESOLVE_H
#define MF_ETHERNET_CLIENT_RESOLVE_H

#include "ethernet/client/deadline.h"

#include <string>
#include <vector>

namespace mf {

// Lookups that a resolver which never answers can hold at once; a further
// name waits for a place until its deadline and then resolves to nothing.
constexpr int kMaxLookups = 4;

// The numeric addresses of host for a stream connection, in the order the
// system prefers; none when the name does not resolve before the deadline,
// when kMaxLookups lookups stay under way until then, when no thread can be
// made, or when host is null. A numeric address comes back at once, without
// a lookup.
std::vector<std::string> addressesOf(const char *host, Deadline deadline);

// The system's own lookup, one file per platform (resolve_posix.cpp,
// resolve_win.cpp): blocking, or only numeric addresses when numericOnly.
std::vector<std::string> systemLookup(const char *host, bool numericOnly);

} // namespace mf

#endif
