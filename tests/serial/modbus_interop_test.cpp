// A macro's Modbus RTU poll, built from the exports alone, against
// libmodbus as the device on the far end of a pty pair.
#include "MacroFunction.h"
#include "pty_pair.h"
#include "simulated_devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kUnit = 0x11;
constexpr uint8_t kReadHoldingRegisters = 0x03;
constexpr int kRegisters = 0x80;

uint16_t registerValue(int address)
{
    // The three of the well-known example request 11 03 00 6B 00 03.
    switch (address) {
    case 0x6B: return 0xAE41;
    case 0x6C: return 0x5652;
    case 0x6D: return 0x4340;
    default: return static_cast<uint16_t>(0x1000 + address);
    }
}

std::vector<uint16_t> registers()
{
    std::vector<uint16_t> values;
    for (int i = 0; i < kRegisters; ++i)
        values.push_back(registerValue(i));
    return values;
}

class ModbusInterop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(device.port.isOpen()); }

    // Waits until the slave has refused count frames; false at the deadline.
    bool waitRefused(int count) const
    {
        const auto end = std::chrono::steady_clock::now() + mftest::kDeadline;
        while (slave.refused() < count) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    mftest::PortOnPty device;
    mfsim::SimulatedRtuSlave slave{kUnit, registers(), device.pty.master()};
};

// The request as a macro builds it: the CRC goes low byte first.
std::vector<uint8_t> readRequest(uint16_t start, uint16_t count)
{
    std::vector<uint8_t> frame = {kUnit, kReadHoldingRegisters,
                                  uint8_t(HIByte(start)), uint8_t(LOByte(start)),
                                  uint8_t(HIByte(count)), uint8_t(LOByte(count))};
    const int32_t crc = CRC(frame.data(), int32_t(frame.size()));
    frame.push_back(uint8_t(LOByte(crc)));
    frame.push_back(uint8_t(HIByte(crc)));
    return frame;
}

// The reply's length once its first bytes are in: an exception is five
// bytes, a register reply five plus its byte count.
int32_t replyLength(const std::vector<uint8_t> &reply, int32_t have)
{
    if (have >= 2 && (reply[1] & 0x80))
        return 5;
    return have >= 3 ? 5 + reply[2] : INT32_MAX;
}

// DELAY, comByteAvailable and getFromCom until the whole reply is in.
std::vector<uint8_t> pollReply(QextSerialPort *port)
{
    std::vector<uint8_t> reply(2 * 65536);
    int32_t have = 0;
    for (int tries = 0; tries < 500 && have < replyLength(reply, have); ++tries) {
        DELAY(10);
        if (comByteAvailable(port, nullptr, 0) > 0)
            have += getFromCom(port, nullptr, 0, reply.data() + have);
    }
    reply.resize(size_t(have));
    return reply;
}

bool crcHolds(const std::vector<uint8_t> &reply)
{
    const auto body = int32_t(reply.size()) - 2;
    const int32_t crc = CRC(reply.data(), body);
    return body > 0 && reply[size_t(body)] == LOByte(crc) && reply[size_t(body) + 1] == HIByte(crc);
}

TEST_F(ModbusInterop, ReadHoldingRegistersRoundTrip)
{
    const std::vector<uint8_t> known = readRequest(0x6B, 3);
    EXPECT_EQ(known, (std::vector<uint8_t>{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87}));

    struct Case {
        uint16_t start, count;
    };
    for (const Case c : {Case{0x6B, 3}, Case{0x00, 10}, Case{0x02, 125}}) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " count " << c.count);
        const std::vector<uint8_t> request = readRequest(c.start, c.count);
        ASSERT_EQ(sendToCom(&device.port, nullptr, 0, request.data(), int32_t(request.size())), 1);
        const std::vector<uint8_t> reply = pollReply(&device.port);

        ASSERT_EQ(reply.size(), 5u + 2u * c.count);
        EXPECT_TRUE(crcHolds(reply));
        EXPECT_EQ(reply[0], kUnit);
        EXPECT_EQ(reply[1], kReadHoldingRegisters);
        ASSERT_EQ(reply[2], 2 * c.count);
        for (int i = 0; i < c.count; ++i) {
            const int32_t value = reply[size_t(3 + 2 * i)] << 8 | reply[size_t(4 + 2 * i)];
            EXPECT_EQ(value, registerValue(c.start + i)) << "register " << i;
        }
    }
    EXPECT_EQ(slave.answered(), 3);
}

TEST_F(ModbusInterop, ARegisterOutsideTheMapGivesAnException)
{
    const std::vector<uint8_t> request = readRequest(kRegisters - 2, 5);
    ASSERT_EQ(sendToCom(&device.port, nullptr, 0, request.data(), int32_t(request.size())), 1);
    const std::vector<uint8_t> reply = pollReply(&device.port);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_TRUE(crcHolds(reply));
    EXPECT_EQ(reply[1], 0x80 | kReadHoldingRegisters);
    EXPECT_EQ(reply[2], 0x02) << "illegal data address";
}

TEST_F(ModbusInterop, ARequestWithAWrongCrcIsIgnored)
{
    std::vector<uint8_t> broken = readRequest(0x6B, 3);
    broken[6] ^= 0x01;
    ASSERT_EQ(sendToCom(&device.port, nullptr, 0, broken.data(), int32_t(broken.size())), 1);
    ASSERT_TRUE(waitRefused(1)) << "libmodbus never saw the frame";
    EXPECT_EQ(slave.answered(), 0);

    // The first bytes back must be the answer to the good request that
    // follows: nothing came for the broken one.
    const std::vector<uint8_t> good = readRequest(0x6B, 3);
    ASSERT_EQ(sendToCom(&device.port, nullptr, 0, good.data(), int32_t(good.size())), 1);
    const std::vector<uint8_t> reply = pollReply(&device.port);
    ASSERT_EQ(reply.size(), 11u);
    EXPECT_TRUE(crcHolds(reply));
    EXPECT_EQ(reply[3], 0xAE);
    EXPECT_EQ(comByteAvailable(&device.port, nullptr, 0), 0);
}

} // namespace
