// A listener on 127.0.0.1 for the soak tests: it serves every connection the
// library makes, on one thread of its own with poll(), echoing what each
// sends, and counts what it saw. The system's sockets, one file per
// platform (loopback_peers_posix.cpp, loopback_peers_win.cpp): a peer built
// on Qt's blocking calls waits on one socket at a time and would set the
// pace.
#ifndef MF_TESTS_LOOPBACK_PEERS_H
#define MF_TESTS_LOOPBACK_PEERS_H

#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdint>
#include <thread>

namespace mftest {

class LoopbackPeers {
public:
    LoopbackPeers();
    ~LoopbackPeers();
    LoopbackPeers(const LoopbackPeers &) = delete;
    LoopbackPeers &operator=(const LoopbackPeers &) = delete;

    uint16_t port() const { return port_; }
    // True once every accepted connection has been closed by the library,
    // within limit.
    bool allClosed(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    int64_t accepted() const { return accepted_; }
    int64_t closed() const { return closed_; }
    int64_t received() const { return received_; }
    // Connections open at the peer now.
    int64_t open() const { return accepted_ - closed_; }

private:
    void serve();

    std::intptr_t listener_ = -1;
    std::atomic<bool> stopping_{false};
    uint16_t port_ = 0;
    std::atomic<int64_t> accepted_{0};
    std::atomic<int64_t> closed_{0};
    std::atomic<int64_t> received_{0};
    std::thread thread_;
};

} // namespace mftest

#endif
