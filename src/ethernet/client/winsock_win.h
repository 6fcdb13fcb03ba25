// Private to the library: Winsock's start-up, once for the process.
#ifndef MF_ETHERNET_CLIENT_WINSOCK_WIN_H
#define MF_ETHERNET_CLIENT_WINSOCK_WIN_H

namespace mf {

// True once Winsock 2.2 is started. It stays started for the process: the
// library's connections outlive the call that made them.
bool winsockStarted();

} // namespace mf

#endif
