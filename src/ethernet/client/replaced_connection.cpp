#include "ethernet/client/replaced_connection.h"

namespace mf {

ReplacedConnection::ReplacedConnection(std::unique_ptr<Connection> connection, Deadline now)
    : connection_(std::move(connection)), giveUpAt_(now + kGiveUp)
{
    connection_->endWrites();
    if (connection_->broken())
        enter(State::Reset, now);
    else if (connection_->held() == 0)
        // All is with the system: the old peer sees the end at once.
        enter(State::Draining, now);
}

Watch ReplacedConnection::watch() const
{
    if (finished())
        return Watch{};
    // What arrives on an inherited socket is the parent's to take.
    return Watch{.socket = connection_->descriptor(),
                 .read = !peerEnded_ && !connection_->inherited(),
                 .write = state_ == State::Sending};
}

// What arrives is nobody's now and is dropped: a peer that waits to send
// before it reads on would otherwise wait for ever, and unread bytes would
// make the system reset the connection at its close.
void ReplacedConnection::step(bool readable, bool writable, Deadline now)
{
    if (finished())
        return;
    if (readable && !peerEnded_ && !connection_->inherited())
        peerEnded_ = !connection_->drop(Connection::kPerHold);
    if (state_ == State::Sending && writable && connection_->push(Connection::kPerHold) > 0)
        giveUpAt_ = now + kGiveUp;
    if (connection_->broken())
        return enter(State::Reset, now);
    if (state_ == State::Sending && connection_->held() == 0)
        enter(State::Draining, now);
    if (state_ == State::Draining && peerEnded_)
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
    connection_->push(Connection::kAll);
    if (connection_->broken() || connection_->held() > 0)
        return enter(State::Reset, now);
    if (state_ == State::Sending)
        enter(State::Draining, now);
    enter(State::Done, now);
}

void ReplacedConnection::forget()
{
    connection_.reset();
    state_ = State::Done;
}

void ReplacedConnection::enter(State next, Deadline now)
{
    switch (next) {
    case State::Sending:
        break;
    case State::Draining:
        // An inherited socket's end, and what arrives on it, are the
        // parent's: once our bytes are sent it is done.
        if (connection_->inherited())
            return enter(State::Done, now);
        connection_->shut();
        giveUpAt_ = now + kGiveUp;
        break;
    case State::Done:
        if (!connection_->inherited())
            connection_->dropArrived();
        connection_.reset();
        break;
    case State::Reset:
        if (!connection_->inherited())
            connection_->resetAtClose();
        connection_.reset();
        break;
    }
    state_ = next;
}

} // namespace mf
