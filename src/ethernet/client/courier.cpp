#include "ethernet/client/courier.h"
#include "ethernet/client/library_pin.h"

#include <new>
#include <exception>
#include <thread>

namespace mf {

namespace {

// What one look at a replaced connection takes in and drops at most.
constexpr int64_t kDropPerStep = 1 << 20;

} // namespace

Courier &Courier::instance()
{
    // Never destroyed: the thread may still run while the process exits.
    alignas(Courier) static unsigned char storage[sizeof(Courier)];
    static Courier *const courier = new (storage) Courier();
    return *courier;
}

bool Courier::write(Connection &connection, const char *data, int64_t n)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (!connection.connected() || connection.sendingBroken())
        return true;
    if (!connection.unsent().empty())
        pushLocked(connection);
    UnsentBytes &unsent = connection.unsent();
    // Room first: a write that cannot be kept sends nothing.
    if (held_.load() + n > kHeldLimit || !unsent.reserve(n))
        return false;
    // Bytes go after those still waiting, never past them.
    const int64_t sent = unsent.empty() ? connection.sendDirect(data, n) : 0;
    if (sent == n || connection.sendingBroken()) {
        unsent.releaseRoom();
        return true;
    }
    if (!unsent.append(data + sent, n - sent))
        return false;
    held_ += n - sent;
    const bool watched = backlogged_ == &connection;
    backlogged_ = &connection;
    if (!watched && ensureRunning())
        wait_.wake();
    return true;
}

void Courier::pushWithoutCourier(Connection &connection)
{
    if (runs_.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> guard(lock_);
    if (!connection.unsent().empty())
        pushLocked(connection);
}

void Courier::retire(Connection *connection)
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (backlogged_ == connection)
            backlogged_ = nullptr;
        // It takes no more writes.
        connection->unsent().releaseRoom(false);
        // All is with the system: the old peer sees the end at once.
        if (connection->connected() && connection->unsent().empty())
            shutSending(connection->descriptor());
        if (connection->connected() && !connection->sendingBroken()) {
            try {
                handedOver_.push_back(connection);
            } catch (const std::bad_alloc &) {
                connection = nullptr;
            }
            if (connection && ensureRunning()) {
                wait_.wake();
                return;
            }
            if (connection)
                handedOver_.pop_back();
        }
    }
    if (connection)
        finishNow(connection);
}

// Under lock_.
bool Courier::ensureRunning()
{
    if (running_)
        return true;
    pinLibrary();
    if (!waitReady_ && !(waitReady_ = wait_.open()))
        return false;
    try {
        std::thread([this] { run(); }).detach();
    } catch (const std::exception &) {
        // No thread (or no memory for one): the calls push the backlog.
        return false;
    }
    running_ = true;
    runs_.store(true, std::memory_order_release);
    return true;
}

void Courier::run()
{
    std::vector<Watch> watches;
    try {
        watches.reserve(kMaxRetiring + 1);
        retiring_.reserve(kMaxRetiring);
    } catch (const std::bad_alloc &) {
    }
    for (;;) {
        try {
            Connection *backlogged = nullptr;
            {
                const std::lock_guard<std::mutex> guard(lock_);
                collectHandedOver();
                backlogged = backlogged_;
            }
            watches.clear();
            watches.push_back(Watch{backlogged ? backlogged->descriptor() : kNoSocket, false,
                                    backlogged != nullptr});
            for (const Retiring &r : retiring_) {
                const Connection &c = *r.connection;
                watches.push_back(Watch{c.descriptor(), !r.peerEnded, !c.unsent().empty()});
            }
            wait_.wait(watches, timeoutMs());
            if (backlogged && watches[0].writable)
                pushBacklog(backlogged);
            finishSteps(watches);
        } catch (const std::bad_alloc &) {
            // A round that found no memory is tried again on the next wake.
        }
    }
}

// Under lock_.
void Courier::collectHandedOver()
{
    for (Connection *c : handedOver_) {
        if (retiring_.size() >= kMaxRetiring) {
            giveUp(retiring_.front());
            held_ -= retiring_.front().connection->unsent().size();
            retiring_.erase(retiring_.begin());
        }
        Retiring r;
        r.connection.reset(c);
        r.giveUpAt = Clock::now() + kGiveUp;
        if (c->unsent().empty()) {
            shutSending(c->descriptor());
            r.shut = true;
        }
        retiring_.push_back(std::move(r));
    }
    handedOver_.clear();
}

// Until the soonest give-up; -1 when there is none.
int Courier::timeoutMs() const
{
    if (retiring_.empty())
        return -1;
    Deadline soonest = retiring_.front().giveUpAt;
    for (const Retiring &r : retiring_)
        soonest = std::min(soonest, r.giveUpAt);
    return millisecondsLeft(soonest);
}

void Courier::pushBacklog(Connection *watched)
{
    const std::lock_guard<std::mutex> guard(lock_);
    // Replaced meanwhile: it is among the handed-over ones now.
    if (backlogged_ == watched)
        pushLocked(*watched);
}

// Under lock_.
void Courier::pushLocked(Connection &connection)
{
    const int64_t before = connection.unsent().size();
    connection.sendUnsent();
    release(connection, before);
    if (connection.unsent().empty() && backlogged_ == &connection)
        backlogged_ = nullptr;
}

void Courier::finishSteps(const std::vector<Watch> &watches)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < retiring_.size(); ++i) {
        if (finishStep(retiring_[i], watches[i + 1])) {
            if (kept != i)
                retiring_[kept] = std::move(retiring_[i]);
            ++kept;
        } else {
            held_ -= retiring_[i].connection->unsent().size();
            retiring_[i].connection.reset();
        }
    }
    retiring_.resize(kept);
}

// Sends what is left, then the end; what arrives is nobody's now and is
// dropped, since a peer that waits to send before it reads on would
// otherwise wait for ever, and unread bytes would make the system reset the
// connection at its close.
bool Courier::finishStep(Retiring &r, const Watch &ready)
{
    Connection &c = *r.connection;
    if (ready.readable && !r.peerEnded)
        r.peerEnded = !c.dropReceived(kDropPerStep);
    if (ready.writable && !c.unsent().empty()) {
        const int64_t before = c.unsent().size();
        if (c.sendUnsent() > 0)
            r.giveUpAt = Clock::now() + kGiveUp;
        release(c, before);
    }
    if (c.sendingBroken())
        return false;
    if (c.unsent().empty() && !r.shut) {
        shutSending(c.descriptor());
        r.shut = true;
        r.giveUpAt = Clock::now() + kGiveUp;
    }
    // The peer has read our end and ended its side: nothing is left unread.
    if (r.shut && r.peerEnded)
        return false;
    if (Clock::now() < r.giveUpAt)
        return true;
    giveUp(r);
    return false;
}

// A peer that took nothing for kGiveUp is reset, which drops what the system
// still holds for it. Once all was with the system a plain close lets it
// deliver the rest, provided nothing received is left unread.
void Courier::giveUp(Retiring &r)
{
    Connection &c = *r.connection;
    if (!r.shut)
        resetOnClose(c.descriptor());
    else
        c.dropReceived(bytesWaiting(c.descriptor()));
}

// Without the thread: what the system takes now is all that is sent.
void Courier::finishNow(Connection *connection)
{
    if (connection->connected()) {
        const int64_t before = connection->unsent().size();
        connection->sendUnsent();
        release(*connection, before);
        held_ -= connection->unsent().size();
        shutSending(connection->descriptor());
        connection->dropReceived(bytesWaiting(connection->descriptor()));
    }
    delete connection;
}

void Courier::release(Connection &connection, int64_t before)
{
    held_ -= before - connection.unsent().size();
}

} // namespace mf
