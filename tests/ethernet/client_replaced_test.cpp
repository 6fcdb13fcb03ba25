// The replaced connection's states, driven by hand: a stand-in for its
// socket says what the system took and what the peer did, and records what
// the connection did to the socket. No socket, no wait: the clock is the
// test's own.
#include "ethernet/client/replaced_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mftest {
namespace {

using State = mf::ReplacedConnection::State;
using Arrivals = mf::ReplacedConnection::Arrivals;
using mf::ReplacedConnection;

// What the connection did to its socket, in order: "shut", "drop" (what had
// arrived, at the close), "reset", "close".
struct Script {
    int64_t held = 0;        // bytes the system has not taken yet
    int64_t takes = 0;       // what each push gives the system
    bool broken = false;
    bool inherited = false;
    bool peerEnded = false;  // a drop finds the peer's end
    std::string did{};
};

class StandIn final : public mf::Link {
public:
    explicit StandIn(Script &script) : s_(script) {}
    ~StandIn() override { s_.did += "close "; }
    mf::NativeSocket descriptor() const override { return 7; }
    bool broken() const override { return s_.broken; }
    bool inherited() const override { return s_.inherited; }
    int64_t held() const override { return s_.held; }
    void endWrites() override {}
    int64_t push(int64_t budget) override
    {
        const int64_t taken = std::min({s_.held, s_.takes, budget});
        s_.held -= taken;
        return taken;
    }
    bool drop(int64_t) const override { return !s_.peerEnded; }
    void dropArrived() const override { s_.did += "drop "; }
    void shut() override { s_.did += "shut "; }
    void resetAtClose() override { s_.did += "reset "; }

private:
    Script &s_;
};

class ClientReplaced : public ::testing::Test {
protected:
    ReplacedConnection make() { return ReplacedConnection(std::make_unique<StandIn>(script), t0); }
    static mf::Deadline at(std::chrono::milliseconds after) { return t0 + after; }

    Script script;
    static inline const mf::Deadline t0 = mf::Clock::now();
};

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST_F(ClientReplaced, SendsItsBytesThenEndsAndClosesOnceThePeerHasEndedToo)
{
    script.held = 300;
    script.takes = 100;
    ReplacedConnection c = make();
    EXPECT_EQ(c.state(), State::Sending);
    EXPECT_TRUE(c.watch().read && c.watch().write);
    c.step(false, true, at(seconds(1)));
    c.step(false, true, at(seconds(2)));
    EXPECT_EQ(c.held(), 100);
    EXPECT_EQ(script.did, "");
    c.step(false, true, at(seconds(3)));
    EXPECT_EQ(c.state(), State::Draining);
    EXPECT_EQ(script.did, "shut ");
    EXPECT_FALSE(c.watch().write);
    c.step(true, false, at(seconds(4)));
    EXPECT_EQ(c.state(), State::Draining) << "the peer still sends: its bytes are dropped";
    script.peerEnded = true;
    c.step(true, false, at(seconds(5)));
    EXPECT_EQ(c.arrivals(), Arrivals::Ended);
    EXPECT_EQ(c.state(), State::Done);
    EXPECT_EQ(script.did, "shut drop close ");
    EXPECT_FALSE(c.watch().read || c.watch().write);
}

TEST_F(ClientReplaced, APeerThatEndedWhileBytesWaitedGetsThemAndTheEndAndIsNotReadAgain)
{
    script.held = 100;
    script.peerEnded = true;
    ReplacedConnection c = make();
    c.step(true, false, at(seconds(1)));
    EXPECT_EQ(c.arrivals(), Arrivals::Ended);
    EXPECT_FALSE(c.watch().read);
    script.takes = 100;
    c.step(false, true, at(seconds(2)));
    EXPECT_EQ(c.state(), State::Done);
    EXPECT_EQ(script.did, "shut drop close ");
}

// Each give-up counts from the last progress, or from our end.
TEST_F(ClientReplaced, IsGivenUpAfterTenSecondsWithoutProgress)
{
    script.held = 300;
    script.takes = 100;
    ReplacedConnection c = make();
    c.step(false, true, at(seconds(9)));
    c.step(false, false, at(milliseconds(18999)));
    EXPECT_EQ(c.state(), State::Sending) << "progress at 9 s put the give-up at 19 s";
    c.step(false, false, at(seconds(19)));
    EXPECT_EQ(c.state(), State::Reset);
    EXPECT_EQ(script.did, "reset close ");

    Script quiet;
    ReplacedConnection ended(std::make_unique<StandIn>(quiet), t0);
    EXPECT_EQ(ended.state(), State::Draining);
    ended.step(false, false, at(milliseconds(9999)));
    EXPECT_EQ(ended.state(), State::Draining);
    ended.step(false, false, at(seconds(10)));
    EXPECT_EQ(ended.state(), State::Done) << "all was with the system: a plain close";
    EXPECT_EQ(quiet.did, "shut drop close ");
}

TEST_F(ClientReplaced, ABrokenConnectionIsResetFromAnyState)
{
    script.broken = true;
    EXPECT_EQ(make().state(), State::Reset);
    EXPECT_EQ(script.did, "reset close ");

    for (const int64_t held : {0, 100}) {
        Script later;
        later.held = held;
        ReplacedConnection c(std::make_unique<StandIn>(later), t0);
        later.broken = true;
        c.step(false, true, at(seconds(1)));
        EXPECT_EQ(c.state(), State::Reset) << held;
        EXPECT_EQ(later.did, held ? "reset close " : "shut reset close ") << held;
    }
}

// The oldest beyond the limit, and one that no courier can finish.
TEST_F(ClientReplaced, GivingUpOrFinishingAtOnceResetsOnlyWhatTheSystemCouldNotTake)
{
    script.held = 100;
    ReplacedConnection sending = make();
    sending.giveUp(at(seconds(1)));
    EXPECT_EQ(sending.state(), State::Reset);

    Script drained;
    ReplacedConnection draining(std::make_unique<StandIn>(drained), t0);
    draining.giveUp(at(seconds(1)));
    EXPECT_EQ(draining.state(), State::Done);
    EXPECT_EQ(drained.did, "shut drop close ");

    Script all{.held = 100, .takes = 100};
    ReplacedConnection taken(std::make_unique<StandIn>(all), t0);
    taken.finishNow(at(seconds(1)));
    EXPECT_EQ(taken.state(), State::Done);
    EXPECT_EQ(all.did, "shut drop close ");

    Script part{.held = 100, .takes = 40};
    ReplacedConnection left(std::make_unique<StandIn>(part), t0);
    left.finishNow(at(seconds(1)));
    EXPECT_EQ(left.state(), State::Reset);
    EXPECT_EQ(part.did, "reset close ");
}

// A child's socket is the parent's too: the child sends its own bytes and
// only closes its descriptor, whichever way it ends.
TEST_F(ClientReplaced, AnInheritedSocketIsNeverEndedDrainedOrResetByTheChild)
{
    script.inherited = true;
    script.held = 100;
    ReplacedConnection c = make();
    EXPECT_EQ(c.arrivals(), Arrivals::Parents);
    EXPECT_FALSE(c.watch().read) << "what arrives is the parent's";
    script.takes = 100;
    c.step(true, true, at(seconds(1)));
    EXPECT_EQ(c.state(), State::Done);
    EXPECT_EQ(script.did, "close ");

    for (const bool finishAtOnce : {false, true}) {
        Script gone{.held = 100, .inherited = true};
        ReplacedConnection stalled(std::make_unique<StandIn>(gone), t0);
        if (finishAtOnce)
            stalled.finishNow(at(seconds(1)));
        else
            stalled.step(false, false, at(seconds(10)));
        EXPECT_EQ(stalled.state(), State::Reset);
        EXPECT_EQ(gone.did, "close ") << finishAtOnce;
    }

    Script empty{.inherited = true};
    ReplacedConnection sent(std::make_unique<StandIn>(empty), t0);
    EXPECT_EQ(sent.state(), State::Done);
    Script queued{.held = 100, .takes = 100, .inherited = true};
    ReplacedConnection last(std::make_unique<StandIn>(queued), t0);
    last.finishNow(at(seconds(1)));
    EXPECT_EQ(last.state(), State::Done);
    EXPECT_EQ(queued.did, "close ");
}

TEST_F(ClientReplaced, AForgottenOneOnlyClosesWhateverItsState)
{
    for (const int64_t held : {0, 100}) {
        Script s{.held = held};
        ReplacedConnection c(std::make_unique<StandIn>(s), t0);
        s.did.clear();
        c.forget();
        EXPECT_EQ(c.state(), State::Forgotten);
        EXPECT_TRUE(c.finished());
        EXPECT_EQ(s.did, "close ") << held;
    }
}

} // namespace
} // namespace mftest
