#include "ethernet/client/native.h"

#include <algorithm>

namespace mf {

namespace {

// The attempts under way, in the order of their addresses; those still
// under way at the end are closed.
class Attempts {
public:
    Attempts() = default;
    ~Attempts()
    {
        for (const NativeSocket s : sockets_)
            closeNative(s);
    }
    Attempts(const Attempts &) = delete;
    Attempts &operator=(const Attempts &) = delete;

    bool empty() const { return sockets_.empty(); }

    void start(const std::string &address, uint16_t port)
    {
        const NativeSocket s = startConnecting(address, port);
        if (s != kNoSocket)
            sockets_.push_back(s);
    }

    // Waits up to timeoutMs. Result: the first attempt in order that
    // connected, which is no longer among these, or kNoSocket; the failed
    // ones are closed.
    NativeSocket wait(int timeoutMs)
    {
        waitConnecting(sockets_, timeoutMs, outcome_);
        NativeSocket connected = kNoSocket;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            if (outcome_[i] == Attempt::connected && connected == kNoSocket)
                connected = sockets_[i];
            else if (outcome_[i] == Attempt::failed)
                closeNative(sockets_[i]);
            else
                sockets_[kept++] = sockets_[i];
        }
        sockets_.resize(kept);
        return connected;
    }

private:
    std::vector<NativeSocket> sockets_;
    std::vector<Attempt> outcome_;
};

} // namespace

// An address that never answers keeps its attempt open, so one that answers
// late still counts, while the next address gets its share of the time.
NativeSocket connectWithin(const std::vector<std::string> &addresses, uint16_t port,
                           Deadline deadline)
{
    Attempts attempts;
    std::size_t next = 0;
    Deadline nextStart = Clock::now();
    for (;;) {
        const Deadline now = Clock::now();
        if (now >= deadline)
            return kNoSocket;
        const auto untried = static_cast<Clock::rep>(addresses.size() - next);
        if (untried > 0 && (attempts.empty() || now >= nextStart)) {
            nextStart = now + (deadline - now) / untried;
            attempts.start(addresses[next++], port);
            continue;
        }
        if (attempts.empty())
            return kNoSocket;
        const Deadline until = untried > 0 ? std::min(nextStart, deadline) : deadline;
        const NativeSocket connected = attempts.wait(millisecondsLeft(until));
        if (connected != kNoSocket)
            return connected;
    }
}

} // namespace mf
