/*
 * Checks that the host's server keeps received bytes apart from the connections that brought them:
 * they stay held after a client leaves and after the server closes. Connections end on the
 * server's side some time after the client's call, so the tests wait for clientCount() to reach 0
 * before they look at the bytes.
 */
#include "host/host_support.h"

namespace {

using namespace mftest;

using EthernetServer = HostFixture;

TEST_F(EthernetServer, ATakenPortIsRefusedAndReportedAsNone)
{
    mfhost::EthernetServer other;
    // The fixture's server already listens on this port.
    EXPECT_FALSE(other.listen(server.port()));
    EXPECT_EQ(other.port(), 0);
}

TEST_F(EthernetServer, KeepsWhatAClientSentBeforeItClosed)
{
    auto client = connectClient();
    client->write("last words");
    client->disconnectFromHost(); // writes what is pending, then closes
    EXPECT_TRUE(client->state() == QAbstractSocket::UnconnectedState ||
                client->waitForDisconnected(5000));
    EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
    EXPECT_EQ(server.held(), 10);
    // peek() is asked for 4 of the 10 held bytes and gives the oldest ones.
    EXPECT_EQ(server.peek(4), "last");
}

TEST_F(EthernetServer, CloseDropsTheClientsAndKeepsTheBytes)
{
    auto client = connectClient();
    sendAndWait(*client, "held", 4);
    server.close();
    EXPECT_EQ(server.port(), 0);
    EXPECT_TRUE(client->state() == QAbstractSocket::UnconnectedState ||
                client->waitForDisconnected(5000));
    EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
    EXPECT_EQ(server.peek(100), "held");
}

} // namespace
