// Private to the library: starting a thread of the library's own. Such a
// thread takes none of the host's signals: it is born with every signal
// blocked, so a signal meant for the host goes to a thread of the host's.
// The blocking is one file per platform (library_thread_posix.cpp,
// library_thread_win.cpp), chosen in CMake.
#ifndef MF_ETHERNET_CLIENT_LIBRARY_THREAD_H
#define MF_ETHERNET_CLIENT_LIBRARY_THREAD_H

#include <exception>
#include <thread>
#include <utility>

namespace mf {

// Every signal blocked on the calling thread for the object's life, the
// thread's own mask back after; a thread started meanwhile inherits the
// full mask.
class AllSignalsBlocked {
public:
    AllSignalsBlocked();
    ~AllSignalsBlocked();
    AllSignalsBlocked(const AllSignalsBlocked &) = delete;
    AllSignalsBlocked &operator=(const AllSignalsBlocked &) = delete;

private:
    alignas(8) unsigned char saved_[128];
};

// Runs body on a new detached thread. false when no thread (or no memory
// for one) can be had; body is then never run.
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
