#include "ethernet/client/resolve.h"
#include "ethernet/client/library_pin.h"
#include "ethernet/client/library_thread.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace mf {

namespace {

// One place for each lookup thread alive.
QSemaphore &lookupPlaces()
{
    // Never destroyed: a lookup's thread may end while the process exits.
    static QSemaphore *const places = new QSemaphore(kMaxLookups);
    return *places;
}

// What the caller and the lookup's thread share; whichever lets go last
// frees it.
struct Lookup {
    explicit Lookup(const char *host) : name(host) {}
    const std::string name;
    std::vector<std::string> found;
    std::atomic<bool> done{false};
    QSemaphore woken;
};

void runLookup(const std::shared_ptr<Lookup> &lookup)
{
    lookup->found = systemLookup(lookup->name.c_str(), false);
    lookup->done.store(true, std::memory_order_release);
    lookup->woken.release();
}

// Starts the lookup's thread once a place is free. false when none is free
// before the deadline or no thread can be made.
bool startLookup(const std::shared_ptr<Lookup> &lookup, Deadline deadline)
{
    QSemaphore &places = lookupPlaces();
    if (!places.tryAcquire(1, millisecondsLeft(deadline)))
        return false;
    // The thread may outlast every call, and a host's unloading the library.
    pinLibrary();
    if (startLibraryThread([lookup] {
            runLookup(lookup);
            lookupPlaces().release();
        }))
        return true;
    places.release();
    return false;
}

// Waits for the lookup's answer until the deadline.
bool waitFor(Lookup &lookup, Deadline deadline)
{
    while (!lookup.done.load(std::memory_order_acquire)) {
        const int left = millisecondsLeft(deadline);
        if (left == 0)
            return false;
        lookup.woken.tryAcquire(1, left);
    }
    return true;
}

} // namespace

std::vector<std::string> addressesOf(const char *host, Deadline deadline)
{
    std::vector<std::string> numeric = systemLookup(host, true);
    if (!numeric.empty())
        return numeric;
    auto lookup = std::make_shared<Lookup>(host);
    if (!startLookup(lookup, deadline) || !waitFor(*lookup, deadline))
        return {};
    return std::move(lookup->found);
}

} // namespace mf
