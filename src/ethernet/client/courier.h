// Private to the library: the one thread of the library's own that moves
// bytes while no call runs. It sends the current connection's backlog as
// the peer takes it, and finishes each replaced connection. The calls
// never wait for it; the two meet only under a lock that either side holds
// for a bounded piece of work: a copy, or sends that do not block and offer
// a bounded amount. It starts with the first backlog or replaced
// connection and then waits on the system for as long as the process
// lives; a child after fork has none until it needs one.
#ifndef MF_ETHERNET_CLIENT_COURIER_H
#define MF_ETHERNET_CLIENT_COURIER_H

#include "ethernet/client/connection.h"
#include "ethernet/client/courier_wait.h"
#include "ethernet/client/replaced_connection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mf {

class Courier {
public:
    // What the library holds at most, summed over the current and the
    // replaced connections, for peers that do not read.
    static constexpr int64_t kHeldLimit = 16 * 1024 * 1024;
    // Replaced connections alive at once; the oldest is given up to make
    // room for another.
    static constexpr std::size_t kMaxReplaced = 32;

    // The one courier; the first call also sets up its handling of fork.
    static Courier &instance();

    // Sends n bytes (n > 0) on connection, the current one: what the system
    // takes now, the rest later. false, with nothing sent, when n exceeds
    // kHeldLimit, when what would have to be held does not fit within it
    // (see Connection::write) or when no memory can be had. A connection
    // that is not connected or is broken takes them and sends nothing.
    bool write(Connection &connection, const char *data, int64_t n);

    // Sends what the system takes now of the current connection's backlog
    // when no courier thread does it.
    void pushWithoutCourier(Connection &connection);

    // Makes fresh the current connection and takes over the one it
    // replaces, in one step under the lock: a fork at any moment leaves the
    // child the one or the other, and the caller deletes nothing.
    void replace(Connection *fresh);

    Courier(const Courier &) = delete;
    Courier &operator=(const Courier &) = delete;

private:
    Courier() = default;

    // Each ...Locked function runs with lock_ held.

    bool ensureRunningLocked();
    void run();
    int64_t heldLocked() const;
    void retireLocked(std::unique_ptr<Connection> connection);
    void keepLocked(ReplacedConnection replaced);

    struct Replaced {
        uint64_t serial; // tells it from a later one on the same descriptor
        ReplacedConnection connection;
    };
    // One round of the thread: what to wait for, the backlog first and then
    // the replaced connections in their order, under the lock.
    int watchLocked(std::vector<Watch> &watches) const;
    // And what to do about what the wait found, under the lock.
    void actLocked(const std::vector<Watch> &watches);
    void pushLocked(Connection &connection, int64_t budget);

    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    std::mutex lock_;
    // All guarded by lock_: the current connection while it has a backlog,
    // the replaced ones not finished yet, oldest first, and whether the
    // thread runs and its wake is open.
    Connection *backlogged_ = nullptr;
    std::vector<Replaced> replaced_;
    uint64_t serials_ = 0;
    // Stored under lock_; read without it by calls that must not wait.
    std::atomic<bool> running_{false};
    bool wakeOpen_ = false;
    CourierWait wait_;
};

} // namespace mf

#endif
