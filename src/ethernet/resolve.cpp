/*
 * Tries host as a numeric address on the calling thread, then leaves the real lookup to a detached
 * thread. Both hold one Lookup, and the caller sleeps on its semaphore until done is set or the
 * deadline passes.
 */
#include "ethernet/resolve.h"

#include <QSemaphore>

#include <atomic>
#include <memory>
#include <thread>

namespace mf {

namespace {

// What the caller and the lookup's thread share; whichever lets go last
// frees it.
struct Lookup {
    explicit Lookup(const char *host) : name(host) {}
    // A copy, since the thread may still read it after the caller has timed out and returned.
    const std::string name;
    std::vector<std::string> found;
    std::atomic<bool> done{false};
    QSemaphore woken;
};

int millisecondsLeft(Deadline deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero())
        return 0;
    // Rounded up: 0.3 ms left gives 1, because 0 would read as expired.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace

std::vector<std::string> addressesOf(const char *host, Deadline deadline)
{
    std::vector<std::string> numeric = systemLookup(host, true);
    if (!numeric.empty())
        return numeric;
    auto lookup = std::make_shared<Lookup>(host);
    std::thread([lookup] {
        lookup->found = systemLookup(lookup->name.c_str(), false);
        lookup->done.store(true, std::memory_order_release);
        lookup->woken.release();
    }).detach();
    while (!lookup->done.load(std::memory_order_acquire)) {
        const int left = millisecondsLeft(deadline);
        if (left == 0)
            return {};
        lookup->woken.tryAcquire(1, left);
    }
    return std::move(lookup->found);
}

} // namespace mf
