// A listener on 127.0.0.1 that never accepts and whose backlog is full, so
// that a further connection attempt gets no answer at all. The system's
// sockets, one file per platform (full_backlog_posix.cpp,
// full_backlog_win.cpp): Qt's server offers no way to keep connections out
// of its accept queue.
#ifndef MF_TESTS_FULL_BACKLOG_H
#define MF_TESTS_FULL_BACKLOG_H

#include <cstdint>
#include <vector>

namespace mftest {

class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener &) = delete;
    FullBacklogListener &operator=(const FullBacklogListener &) = delete;

    uint16_t port() const { return port_; }
    // True once a probe connection was seen to go unanswered.
    bool full() const { return full_; }

private:
    std::intptr_t listener_ = -1;
    uint16_t port_ = 0;
    bool full_ = false;
    std::vector<std::intptr_t> fillers_;
};

} // namespace mftest

#endif
