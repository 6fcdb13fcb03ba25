// Private to the library: the courier's one wait, on the system, for any of
// its sockets to become ready or for a wake from another thread; one file
// per platform (courier_wait_posix.cpp with poll, courier_wait_win.cpp with
// select), chosen in CMake.
#ifndef MF_ETHERNET_CLIENT_COURIER_WAIT_H
#define MF_ETHERNET_CLIENT_COURIER_WAIT_H

#include "ethernet/client/native.h"

#include <cstdint>
#include <vector>

namespace mf {

struct Watch {
    // Which of the courier's connections it is: 0 for the current one's
    // backlog, a replaced one's serial otherwise. wait() leaves it as it is.
    uint64_t serial = 0;
    NativeSocket socket = kNoSocket;
    bool read = false;
    bool write = false;
    // Set by CourierWait::wait(): ready to take bytes, to give them, or in
    // error (which counts as both).
    bool readable = false;
    bool writable = false;
};

class CourierWait {
public:
    CourierWait() = default;
    CourierWait(const CourierWait &) = delete;
    CourierWait &operator=(const CourierWait &) = delete;

    // Makes the means of waking. false when the system gives none.
    bool open();

    // Lets go of the means of waking: in a child after fork, where it is
    // the parent's.
    void close();

    // Ends the current or the next wait, from any thread.
    void wake();

    // Waits until a watched socket is ready, wake() is called or timeoutMs
    // passes (-1: no limit), and marks the ready ones.
    void wait(std::vector<Watch> &watches, int timeoutMs);

private:
    NativeSocket in_ = kNoSocket;
    NativeSocket out_ = kNoSocket;
};

} // namespace mf

#endif
