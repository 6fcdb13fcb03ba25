#include "ethernet/client/resolve.h"
#include "ethernet/client/library_life.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace mf {

namespace {

// What the caller and the lookup's thread share; whichever lets go last
// frees it.
struct Lookup {
    explicit Lookup(const char *host) : name(host) {}
    const std::string name;
    // Guarded by the lookups' lock.
    std::vector<std::string> found;
    bool done = false;
};

// The places for lookup threads and the answers they bring, under one lock
// and one condition: both change only when a lookup starts or ends.
struct Lookups {
    std::mutex lock;
    std::condition_variable changed;
    int freePlaces = kMaxLookups;
};

// Never destroyed: a lookup's thread may end while the process exits.
Lookups *g_lookups = nullptr;

// A fork copies the lock as the forking thread holds it; the child, where
// no lookup thread runs, starts afresh with every place free.
void holdForFork() { g_lookups->lock.lock(); }
void releaseAfterFork() { g_lookups->lock.unlock(); }
void freshInChild() { g_lookups = new Lookups; }

Lookups &lookups()
{
    static const bool made = [] {
        g_lookups = new Lookups;
        onFork(holdForFork, releaseAfterFork, freshInChild);
        return true;
    }();
    (void)made;
    return *g_lookups;
}

void runLookup(const std::shared_ptr<Lookup> &lookup)
{
    std::vector<std::string> found = systemLookup(lookup->name.c_str(), false);
    Lookups &all = lookups();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        lookup->found = std::move(found);
        lookup->done = true;
        ++all.freePlaces;
    }
    all.changed.notify_all();
}

// Takes a place for a lookup thread once one is free. false when none is
// free before the deadline.
bool takePlace(Deadline deadline)
{
    Lookups &all = lookups();
    std::unique_lock<std::mutex> guard(all.lock);
    if (!all.changed.wait_until(guard, deadline, [&all] { return all.freePlaces > 0; }))
        return false;
    --all.freePlaces;
    return true;
}

void givePlaceBack()
{
    Lookups &all = lookups();
    {
        const std::lock_guard<std::mutex> guard(all.lock);
        ++all.freePlaces;
    }
    all.changed.notify_all();
}

// Starts the lookup's thread once a place is free. false when none is free
// before the deadline or no thread can be made.
bool startLookup(const std::shared_ptr<Lookup> &lookup, Deadline deadline)
{
    if (!takePlace(deadline))
        return false;
    // The thread may outlast every call, and a host's unloading the library.
    pinLibrary();
    if (startLibraryThread([lookup] { runLookup(lookup); }))
        return true;
    // No thread, or no memory for one.
    givePlaceBack();
    return false;
}

// Waits for the lookup's answer until the deadline. Result: the addresses,
// none when the answer came too late.
std::vector<std::string> waitFor(Lookup &lookup, Deadline deadline)
{
    Lookups &all = lookups();
    std::unique_lock<std::mutex> guard(all.lock);
    if (!all.changed.wait_until(guard, deadline, [&lookup] { return lookup.done; }))
        return {};
    return std::move(lookup.found);
}

} // namespace

std::vector<std::string> addressesOf(const char *host, Deadline deadline)
{
    if (!host)
        return {};
    std::vector<std::string> numeric = systemLookup(host, true);
    if (!numeric.empty())
        return numeric;
    auto lookup = std::make_shared<Lookup>(host);
    if (!startLookup(lookup, deadline))
        return {};
    return waitFor(*lookup, deadline);
}

} // namespace mf
