#include "ethernet/client/courier.h"
#include "ethernet/client/library_life.h"

#include <algorithm>
#include <new>

namespace mf {

Courier &Courier::instance()
{
    // Never destroyed: the thread may still run while the process exits.
    alignas(Courier) static unsigned char storage[sizeof(Courier)];
    static Courier *const courier = [] {
        Courier *made = new (storage) Courier();
        onFork(&beforeFork, &afterForkInParent, &afterForkInChild);
        return made;
    }();
    return *courier;
}

bool Courier::write(Connection &connection, const char *data, int64_t n)
{
    // Beyond the bound whatever the system would take.
    if (n > kHeldLimit && connection.sends())
        return false;
    const std::lock_guard<std::mutex> guard(lock_);
    // The call moves the backlog itself, as far as the system takes it
    // now: bytes then go from the caller's data to the system, not through
    // the courier.
    if (connection.held() > 0)
        pushLocked(connection, Connection::kAll);
    const Connection::Written written = connection.write(data, n, kHeldLimit - heldLocked());
    if (written != Connection::Written::Held)
        return written == Connection::Written::Sent;
    const bool watched = backlogged_ == &connection;
    backlogged_ = &connection;
    if (!watched && ensureRunningLocked())
        wait_.wake();
    return true;
}

void Courier::pushWithoutCourier(Connection &connection)
{
    // A courier that runs is never waited for.
    if (running_.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> guard(lock_);
    if (!running_ && connection.held() > 0)
        pushLocked(connection, Connection::kAll);
}

void Courier::replace(Connection *fresh)
{
    const std::lock_guard<std::mutex> guard(lock_);
    std::unique_ptr<Connection> replaced(clientSocket);
    clientSocket = fresh;
    if (replaced)
        retireLocked(std::move(replaced));
}

// What is not kept closes here too, so that no fork finds a connection
// that nothing names any more.
void Courier::retireLocked(std::unique_ptr<Connection> connection)
{
    if (backlogged_ == connection.get())
        backlogged_ = nullptr;
    // Nothing to finish: only the descriptor closes. An inherited socket
    // has only what this process wrote on it to finish.
    if (!connection->connected() || (connection->inherited() && connection->held() == 0))
        return;
    ReplacedConnection replaced(std::move(connection), Clock::now());
    if (!replaced.finished())
        keepLocked(std::move(replaced));
}

// The oldest is given up here rather than by the thread, so that no more
// than kMaxReplaced are alive at any moment.
void Courier::keepLocked(ReplacedConnection replaced)
{
    const Deadline now = Clock::now();
    try {
        replaced_.reserve(kMaxReplaced);
    } catch (const std::bad_alloc &) {
    }
    if (replaced_.capacity() < kMaxReplaced || !ensureRunningLocked())
        return replaced.finishNow(now);
    if (replaced_.size() >= kMaxReplaced) {
        replaced_.front().connection.giveUp(now);
        replaced_.erase(replaced_.begin());
    }
    replaced_.push_back(Replaced{++serials_, std::move(replaced)});
    wait_.wake();
}

int64_t Courier::heldLocked() const
{
    int64_t total = backlogged_ ? backlogged_->held() : 0;
    for (const Replaced &r : replaced_)
        total += r.connection.held();
    return total;
}

bool Courier::ensureRunningLocked()
{
    if (running_)
        return true;
    pinLibrary();
    if (!wakeOpen_ && !(wakeOpen_ = wait_.open()))
        return false;
    // No thread (or no memory for one): the calls push the backlog.
    if (!startLibraryThread([this] { run(); }))
        return false;
    running_.store(true, std::memory_order_release);
    return true;
}

void Courier::run()
{
    std::vector<Watch> watches;
    for (;;) {
        try {
            int timeoutMs = -1;
            {
                const std::lock_guard<std::mutex> guard(lock_);
                timeoutMs = watchLocked(watches);
            }
            wait_.wait(watches, timeoutMs);
            const std::lock_guard<std::mutex> guard(lock_);
            actLocked(watches);
        } catch (const std::bad_alloc &) {
            // A round that found no memory is tried again.
        }
    }
}

// Result: the wait's limit, until the soonest give-up; -1 for none.
int Courier::watchLocked(std::vector<Watch> &watches) const
{
    watches.clear();
    watches.reserve(kMaxReplaced + 1);
    watches.push_back(backlogged_ ? Watch{.socket = backlogged_->descriptor(), .write = true}
                                  : Watch{});
    Deadline soonest = Deadline::max();
    for (const Replaced &r : replaced_) {
        watches.push_back(r.connection.watch());
        watches.back().serial = r.serial;
        soonest = std::min(soonest, r.connection.giveUpAt());
    }
    return replaced_.empty() ? -1 : millisecondsLeft(soonest);
}

// What the wait found may be stale: a connection replaced or given up
// meanwhile is not among those watched, and one kept meanwhile was not
// watched yet. Both lists run in the order of the serials.
void Courier::actLocked(const std::vector<Watch> &watches)
{
    const Watch &backlog = watches.front();
    if (backlogged_ && backlog.writable && backlogged_->descriptor() == backlog.socket)
        pushLocked(*backlogged_, Connection::kPerHold);
    const Deadline now = Clock::now();
    auto watched = watches.begin() + 1;
    for (Replaced &r : replaced_) {
        while (watched != watches.end() && watched->serial < r.serial)
            ++watched;
        const bool seen = watched != watches.end() && watched->serial == r.serial;
        r.connection.step(seen && watched->readable, seen && watched->writable, now);
    }
    replaced_.erase(std::remove_if(replaced_.begin(), replaced_.end(),
                                   [](const Replaced &r) { return r.connection.finished(); }),
                    replaced_.end());
}

void Courier::pushLocked(Connection &connection, int64_t budget)
{
    connection.push(budget);
    if (connection.held() == 0 && backlogged_ == &connection)
        backlogged_ = nullptr;
}

void Courier::beforeFork() { instance().lock_.lock(); }

void Courier::afterForkInParent() { instance().lock_.unlock(); }

// The thread stays in the parent, and so does its work: the parent sends
// the backlog and finishes the replaced connections. The child starts as
// after load, with the current connection.
void Courier::afterForkInChild()
{
    Courier &courier = instance();
    courier.running_.store(false, std::memory_order_relaxed);
    courier.backlogged_ = nullptr;
    if (clientSocket)
        clientSocket->inherit();
    for (Replaced &r : courier.replaced_)
        r.connection.forget();
    courier.replaced_.clear();
    // The wake is the parent's: a child that used it would wake, or rob,
    // the parent's thread.
    if (courier.wakeOpen_)
        courier.wait_.close();
    courier.wakeOpen_ = false;
    courier.lock_.unlock();
}

} // namespace mf
