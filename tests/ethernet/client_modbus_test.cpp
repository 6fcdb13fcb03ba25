// A third-party peer: a libmodbus server read through the client connection
// with Modbus TCP frames built here byte by byte.
#include "client_support.h"
#include "loopback_peer.h"
#include "simulated_devices.h"

namespace mftest {
namespace {

class ModbusPeer : public AsHost {};

struct Exchange {
    const char *what;
    QByteArray request;
    QByteArray response;
};

QByteArray bytes(std::initializer_list<uint8_t> list)
{
    QByteArray b;
    for (uint8_t v : list)
        b.append(static_cast<char>(v));
    return b;
}

TEST_F(ModbusPeer, HoldingRegistersAreReadThroughTheClientConnection)
{
    mfsim::SimulatedModbusTcpServer server(0xFF, {0x1234, 0x0000, 0xABCD, 0x00FF, 0x8000});
    // MBAP header: transaction id, protocol 0, length of what follows, unit;
    // then the PDU. Every field is big-endian.
    const Exchange exchanges[] = {
        {"read registers 1..3",
         bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0xFF, 0x03, 0x00, 0x01, 0x00, 0x03}),
         bytes({0x12, 0x34, 0x00, 0x00, 0x00, 0x09, 0xFF, 0x03, 0x06, 0x00, 0x00, 0xAB, 0xCD,
                0x00, 0xFF})},
        {"read all five",
         bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x05}),
         bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0xFF, 0x03, 0x0A, 0x12, 0x34, 0x00, 0x00,
                0xAB, 0xCD, 0x00, 0xFF, 0x80, 0x00})},
        {"address beyond the registers",
         bytes({0x12, 0x35, 0x00, 0x00, 0x00, 0x06, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x02}),
         bytes({0x12, 0x35, 0x00, 0x00, 0x00, 0x03, 0xFF, 0x83, 0x02})},
    };
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", server.port()), 1);
        for (const Exchange &e : exchanges) {
            EXPECT_EQ(write(e.request), e.request.size()) << e.what;
            const auto n = static_cast<int32_t>(e.response.size());
            ASSERT_EQ(waitForCount(n), n) << e.what;
            EXPECT_EQ(readBytes(n).toHex(' '), e.response.toHex(' ')) << e.what;
            EXPECT_EQ(CountsEthernet(), 0) << e.what;
        }
        // Replacing the connection closes it; the server sees its client go.
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
    });
    EXPECT_EQ(server.answered(), 3);
}

} // namespace
} // namespace mftest
