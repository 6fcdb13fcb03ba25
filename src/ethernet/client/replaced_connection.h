// Private to the library: a connection that InitEthernet replaced, on its
// way to its end. It sends what writes gave it, then its end, and drops
// what the peer still sends until the peer ends its side too, so that the
// old peer gets every byte and then the end:
//
//   Sending --all with the system--> Draining --peer ended--> Done
//      |                                |
//      +--no progress for kGiveUp--> Reset   +--kGiveUp after our end--> Done
//
// A broken connection, or one that can no longer be finished, is Reset:
// its peer sees a reset, never an end that looks complete. Done, Reset and
// Forgotten have closed the socket; Forgotten, in a child after fork, did
// nothing else. Beside the state, what arrives is Dropped while the peer
// may still send and has Ended once it ended its side; on a socket a child
// inherited it is the Parents', and the child's connection is Done once its
// own bytes are sent, never ending, draining or resetting the socket. All
// transitions of the state are in enter().
#ifndef MF_ETHERNET_CLIENT_REPLACED_CONNECTION_H
#define MF_ETHERNET_CLIENT_REPLACED_CONNECTION_H

#include "ethernet/client/connection.h"
#include "ethernet/client/courier_wait.h"

#include <chrono>
#include <memory>

namespace mf {

class ReplacedConnection {
public:
    enum class State { Sending, Draining, Done, Reset, Forgotten };
    enum class Arrivals { Dropped, Ended, Parents };

    // A peer that has taken nothing, or has not ended its side after our
    // end, for this long is given up.
    static constexpr std::chrono::seconds kGiveUp{10};

    ReplacedConnection(std::unique_ptr<Link> link, Deadline now);

    State state() const { return state_; }
    Arrivals arrivals() const { return arrivals_; }
    bool finished() const { return state_ != State::Sending && state_ != State::Draining; }
    // Bytes held for the peer.
    int64_t held() const { return finished() ? 0 : link_->held(); }
    // What to wait for; nothing once finished.
    Watch watch() const;
    Deadline giveUpAt() const { return giveUpAt_; }

    // One look after a wait that found the socket readable or writable
    // (either may be false: the give-up time is checked all the same).
    void step(bool readable, bool writable, Deadline now);
    // Ends it now: the oldest beyond the limit of replaced connections.
    void giveUp(Deadline now);
    // Ends it with what the system takes now, for want of a courier.
    void finishNow(Deadline now);
    // In a child after fork, where the socket is the parent's to finish:
    // this process's descriptor closes and nothing else happens.
    void forget() { enter(State::Forgotten, Deadline{}); }

private:
    void enter(State next, Deadline now);

    std::unique_ptr<Link> link_;
    State state_ = State::Sending;
    Arrivals arrivals_;
    Deadline giveUpAt_;
};

} // namespace mf

#endif
