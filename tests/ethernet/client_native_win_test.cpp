// The Winsock side of the client's socket layer: a start that failed, and
// the send errors that leave a connection standing.
#include "ethernet/client/winsock_win.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace mftest {
namespace {

int startsMade = 0;
int startResult = 0;

int countedStart()
{
    ++startsMade;
    return startResult;
}

// The network stack may not be ready when a host starts at boot: a later
// InitEthernet must find it.
TEST(ClientWinsock, AFailedStartIsTriedAgainAndASuccessIsKept)
{
    mf::StartOnSuccess start(countedStart);
    startResult = WSASYSNOTREADY;
    EXPECT_FALSE(start.started());
    EXPECT_FALSE(start.started());
    EXPECT_EQ(startsMade, 2);
    startResult = 0;
    EXPECT_TRUE(start.started());
    startResult = WSASYSNOTREADY;
    EXPECT_TRUE(start.started());
    EXPECT_EQ(startsMade, 3);
}

// A send that finds the system short of buffers for a moment keeps the
// bytes for later; only a broken connection drops them.
TEST(ClientWinsock, OnlyPassingSendErrorsLeaveTheConnectionStanding)
{
    const struct {
        int error;
        bool passes;
    } cases[] = {
        {WSAEWOULDBLOCK, true}, {WSAENOBUFS, true},     {WSAEINPROGRESS, true},
        {WSAECONNRESET, false}, {WSAECONNABORTED, false}, {WSAENOTCONN, false},
        {WSAESHUTDOWN, false},  {WSAENOTSOCK, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mf::sendErrorPasses(c.error), c.passes) << c.error;
}

} // namespace
} // namespace mftest
