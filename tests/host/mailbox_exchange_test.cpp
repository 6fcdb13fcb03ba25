// A macro and a TCP client of the host's Ethernet server talk through the
// mailbox while the client keeps sending: the macro echoes whatever it
// reads, and both ends must see the client's stream exactly once, in order.
#include "MacroFunction.h"
#include "host/host_support.h"

#include <random>
#include <vector>

namespace {

using namespace mftest;

using MailboxExchange = HostFixture;

std::vector<int> chunkSizes()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(1, 3000);
    std::vector<int> sizes;
    for (int i = 0; i < 80; ++i)
        sizes.push_back(i == 40 ? 70000 : size(random)); // one chunk above the cap
    return sizes;
}

// The client, on a thread of its own: keeps two chunks in flight, sending
// the next one once the echo has caught up with the one before the last, so
// that bytes keep arriving between the macro's counts and reads. Result: the
// echo.
QByteArray runClient(quint16 port, const QByteArray &stream, const std::vector<int> &sizes,
                     Clock::time_point end)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray echo;
    int sent = 0, previous = 0;
    for (int size : sizes) {
        echo += receive(socket, previous - echo.size(), end);
        previous = sent;
        socket.write(stream.mid(sent, size));
        sent += size;
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    }
    return echo + receive(socket, stream.size() - echo.size(), end);
}

TEST_F(MailboxExchange, NothingIsLostOrDuplicatedOverManyExchanges)
{
    const std::vector<int> sizes = chunkSizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    const QByteArray stream = pattern(total, 11);

    // Only a fault takes this long: a lost byte leaves both ends waiting.
    const auto end = Clock::now() + milliseconds(30000);
    QByteArray echo;
    std::thread client([&] { echo = runClient(server.port(), stream, sizes, end); });
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));

    QByteArray received;
    std::vector<uint8_t> buffer(mfhost::MailboxService::kMaxDelivery);
    int exchanges = 0;
    while (received.size() < total && Clock::now() < end) {
        const int32_t counted = ServerCountsEthernet(rec());
        const int32_t n = ServerreadEthernet(buffer.data(), rec());
        // Bytes only leave the server through a read: at least what was
        // counted is there.
        ASSERT_GE(n, counted);
        ASSERT_LE(n, mfhost::MailboxService::kMaxDelivery);
        if (n == 0)
            continue;
        received.append(reinterpret_cast<const char *>(buffer.data()), n);
        ASSERT_EQ(ServerwriteEthernet(buffer.data(), n, rec()), 1);
        ++exchanges;
    }
    client.join();

    EXPECT_EQ(received.size(), total);
    EXPECT_TRUE(received == stream);
    EXPECT_EQ(echo.size(), total);
    EXPECT_TRUE(echo == stream);
    // Two chunks in flight at most: at least one exchange per two chunks.
    EXPECT_GE(exchanges, static_cast<int>(sizes.size() / 2));
}

} // namespace
