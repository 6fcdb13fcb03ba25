// Private to the library: Winsock's start-up and the creation of the
// library's own sockets.
#ifndef MF_ETHERNET_CLIENT_WINSOCK_WIN_H
#define MF_ETHERNET_CLIENT_WINSOCK_WIN_H

#include <cstdint>
#include <mutex>

namespace mf {

// A start that is made once it succeeds: one that fails is tried again at
// the next need, since what made it fail (the network stack not ready yet
// at boot, too many processes using it) may pass while the host runs.
class StartOnSuccess {
public:
    // start: 0 once started, anything else when not.
    explicit StartOnSuccess(int (*start)()) : start_(start) {}
    StartOnSuccess(const StartOnSuccess &) = delete;
    StartOnSuccess &operator=(const StartOnSuccess &) = delete;

    // True once a start has succeeded; from any thread.
    bool started();

private:
    int (*const start_)();
    std::mutex lock_;
    bool started_ = false;
};

// True once Winsock 2.2 is started. It stays started for the process: the
// library's connections outlive the call that made them.
bool winsockStarted();

// A socket that no child process inherits (a host that starts helper
// programs would otherwise keep the library's connections open in them), or
// INVALID_SOCKET; as an integer, so that this header needs no Winsock's.
std::uintptr_t uninheritableSocket(int family, int type, int protocol);

// True for a send error after which the connection stands: the system takes
// nothing now and may take the bytes later.
bool sendErrorPasses(int error);

} // namespace mf

#endif
