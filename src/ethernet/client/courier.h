// Private to the library: the one thread of the library's own that moves
// bytes while no call runs. It sends the current connection's backlog as
// the peer takes it, and finishes each replaced connection: what
// writeEthernet accepted, then the end, then the peer's own end. The calls
// never wait for it; the two meet only under a lock that either side holds
// while it copies bytes or hands them to sends that do not block. It starts with the first
// backlog or replaced connection and then waits on the system for as long
// as the process lives.
#ifndef MF_ETHERNET_CLIENT_COURIER_H
#define MF_ETHERNET_CLIENT_COURIER_H

#include "ethernet/client/connection.h"
#include "ethernet/client/courier_wait.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace mf {

class Courier {
public:
    // What the library holds at most, summed over the current and the
    // replaced connections, for peers that do not read.
    static constexpr int64_t kHeldLimit = 16 * 1024 * 1024;
    // A replaced connection whose peer has taken nothing, or has not ended
    // its side, for this long is given up.
    static constexpr std::chrono::seconds kGiveUp{10};
    // Replaced connections finished at once; beyond them the oldest is
    // given up.
    static constexpr std::size_t kMaxRetiring = 32;

    static Courier &instance();

    // Sends n bytes (n > 0) on connection, the current one: what the system
    // takes now, the rest later. false, with nothing sent, when the rest
    // would not fit within kHeldLimit or no memory can be had for it. A
    // connection that is not connected or is broken takes them and sends
    // nothing.
    bool write(Connection &connection, const char *data, int64_t n);

    // Sends what the system takes now of the current connection's backlog
    // when no courier thread does it.
    void pushWithoutCourier(Connection &connection);

    // Takes over a connection that InitEthernet replaces: the caller deletes
    // nothing and never uses it again.
    void retire(Connection *connection);

    Courier() = default;
    Courier(const Courier &) = delete;
    Courier &operator=(const Courier &) = delete;

private:
    struct Retiring {
        std::unique_ptr<Connection> connection;
        bool shut = false;
        bool peerEnded = false;
        Deadline giveUpAt;
    };

    bool ensureRunning();
    void run();
    void collectHandedOver();
    int timeoutMs() const;
    void finishSteps(const std::vector<Watch> &watches);
    void pushBacklog(Connection *watched);
    void pushLocked(Connection &connection);
    // One look at a replaced connection: false once it is finished.
    bool finishStep(Retiring &r, const Watch &ready);
    void giveUp(Retiring &r);
    void finishNow(Connection *connection);
    void release(Connection &connection, int64_t before);

    std::mutex lock_;
    // Guarded by lock_: the current connection while it has a backlog, the
    // replaced ones not yet collected, and whether the thread runs.
    Connection *backlogged_ = nullptr;
    std::vector<Connection *> handedOver_;
    bool running_ = false;
    bool waitReady_ = false;
    std::atomic<bool> runs_{false};

    // Bytes held, all connections together.
    std::atomic<int64_t> held_{0};

    CourierWait wait_;
    // The thread's own.
    std::vector<Retiring> retiring_;
};

} // namespace mf

#endif
