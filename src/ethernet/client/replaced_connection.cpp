#include "ethernet/client/replaced_connection.h"

namespace mf {

ReplacedConnection::ReplacedConnection(std::unique_ptr<Link> link, Deadline now)
    : link_(std::move(link)),
      arrivals_(link_->inherited() ? Arrivals::Parents : Arrivals::Dropped),
      giveUpAt_(now + kGiveUp)
{
    link_->endWrites();
    if (link_->broken())
        enter(State::Reset, now);
    else if (link_->held() == 0)
        // All is with the system: the old peer sees the end at once.
        enter(State::Draining, now);
}

Watch ReplacedConnection::watch() const
{
    if (finished())
        return Watch{};
    return Watch{.socket = link_->descriptor(),
                 .read = arrivals_ == Arrivals::Dropped,
                 .write = state_ == State::Sending};
}

// What arrives is nobody's now and is dropped: a peer that waits to send
// before it reads on would otherwise wait for ever, and unread bytes would
// make the system reset the connection at its close.
void ReplacedConnection::step(bool readable, bool writable, Deadline now)
{
    if (finished())
        return;
    if (readable && arrivals_ == Arrivals::Dropped && !link_->drop(Connection::kPerHold))
        arrivals_ = Arrivals::Ended;
    if (state_ == State::Sending && writable && link_->push(Connection::kPerHold) > 0)
        giveUpAt_ = now + kGiveUp;
    if (link_->broken())
        return enter(State::Reset, now);
    if (state_ == State::Sending && link_->held() == 0)
        enter(State::Draining, now);
    if (state_ == State::Draining && arrivals_ == Arrivals::Ended)
        return enter(State::Done, now);
    if (now >= giveUpAt_)
        giveUp(now);
}

// Once all was with the system a plain close lets it deliver the rest,
// provided nothing received is left unread; before, a reset drops what the
// system still holds for a peer that takes nothing.
void ReplacedConnection::giveUp(Deadline now)
{
    if (state_ == State::Sending)
        enter(State::Reset, now);
    else if (state_ == State::Draining)
        enter(State::Done, now);
}

void ReplacedConnection::finishNow(Deadline now)
{
    if (finished())
        return;
    link_->push(Connection::kAll);
    if (link_->broken() || link_->held() > 0)
        return enter(State::Reset, now);
    if (state_ == State::Sending)
        enter(State::Draining, now);
    if (!finished())
        enter(State::Done, now);
}

void ReplacedConnection::enter(State next, Deadline now)
{
    const bool ours = arrivals_ != Arrivals::Parents;
    switch (next) {
    case State::Sending:
        break;
    case State::Draining:
        // An inherited socket's end is the parent's: once our bytes are
        // sent it is done.
        if (!ours)
            return enter(State::Done, now);
        link_->shut();
        giveUpAt_ = now + kGiveUp;
        break;
    case State::Done:
        if (ours)
            link_->dropArrived();
        link_.reset();
        break;
    case State::Reset:
        if (ours)
            link_->resetAtClose();
        link_.reset();
        break;
    case State::Forgotten:
        link_.reset();
        break;
    }
    state_ = next;
}

} // namespace mf
