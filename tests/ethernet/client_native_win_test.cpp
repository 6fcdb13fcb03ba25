// The Winsock side of the client's socket layer: the send errors that leave
// a connection standing.
#include "ethernet/client/winsock_win.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace mftest {
namespace {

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
