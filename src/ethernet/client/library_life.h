// Private to the library: what its life in the host's process needs of the
// system. Once it has made something that outlives a call (a connection, a
// thread of its own) it stays mapped, so that a host that unloads it leaves
// the code those run in place; its own threads take none of the host's
// signals; and handlers around a fork keep a lock from being copied into
// the child while another thread holds it. One file per platform
// (library_life_posix.cpp, library_life_win.cpp, which has no fork), chosen
// in CMake.
#ifndef MF_ETHERNET_CLIENT_LIBRARY_LIFE_H
#define MF_ETHERNET_CLIENT_LIBRARY_LIFE_H

#include <exception>
#include <thread>
#include <utility>

namespace mf {

// Pins the module that holds this code for the rest of the process; later
// calls do nothing.
void pinLibrary();

// prepare runs in the forking thread before the fork, parent and child
// after it in either process. Call it once for the life of the process.
void onFork(void (*prepare)(), void (*parent)(), void (*child)());

// Every signal blocked on the calling thread for the object's life, the
// thread's own mask back after; a thread started meanwhile inherits the
// full mask, so that a signal meant for the host goes to a thread of the
// host's.
class AllSignalsBlocked {
public:
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked &) = delete;
    AllSignalsBlocked &operator=(const AllSignalsBlocked &) = delete;

private:
    alignas(8) unsigned char saved_[128];
};

// Runs body on a new detached thread, born with every signal blocked.
// false when no thread (or no memory for one) can be had; body is then
// never run.
template <typename Body>
bool startLibraryThread(Body &&body)
{
    const AllSignalsBlocked blocked;
    try {
        std::thread(std::forward<Body>(body)).detach();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace mf

#endif
