// Reads holding registers from a Modbus device on a serial port (RTU) and
// over TCP, the way a user's macro does it with the exports.
#include "demo_values.h"
#include "macro_parts.h"

#include <vector>

namespace mfhost {
namespace {

constexpr uint8_t kReadHoldingRegisters = 0x03;

// Unit, function, first register, count; Modbus sends 16-bit fields high
// byte first.
std::vector<uint8_t> readRequest(const RegisterQuery &q)
{
    // The casts keep the low eight bits: a first register of 300, 0x012C, goes out as 0x01, 0x2C.
    return {static_cast<uint8_t>(q.slave), kReadHoldingRegisters,
            static_cast<uint8_t>(q.first >> 8), static_cast<uint8_t>(q.first),
            static_cast<uint8_t>(q.count >> 8), static_cast<uint8_t>(q.count)};
}

// Register index starts at byte 2 * index, so the bytes 0x12, 0x34 at the start give 0x1234 for
// index 0. Nothing is checked here; the caller must have seen that the data reaches that far.
uint16_t registerAt(const uint8_t *data, int index)
{
    return static_cast<uint16_t>(data[2 * index] << 8 | data[2 * index + 1]);
}

void showRegisters(Transcript &t, const uint8_t *data, const RegisterQuery &q)
{
    std::string text;
    for (int i = 0; i < q.count; ++i)
        text += strf(" %d=0x%04X", q.first + i, registerAt(data, i));
    t.note("registers" + text);
}

// The unit's answer to function 3: unit, function, byte count.
bool answersTheQuery(Transcript &t, const uint8_t *pdu, const RegisterQuery &q)
{
    // An exception reply repeats the function code with its top bit set, 0x03 becoming 0x83, and
    // has the exception code where the byte count would be. It is tested first so that the
    // transcript shows that code. The caller must supply at least three bytes.
    if (pdu[1] == (kReadHoldingRegisters | 0x80))
        return t.check(false, strf("the device answered with exception code %d", pdu[2]));
    return t.check(pdu[0] == q.slave && pdu[1] == kReadHoldingRegisters && pdu[2] == 2 * q.count,
                   strf("the reply is unit %d's answer to function 3 with %d data bytes", q.slave,
                        2 * q.count));
}

// The demo meter: an energy count in BCD, a version in ASCII digits.
void decodeMeter(MacroCalls &m, uint8_t *data)
{
    Transcript &t = m.transcript();
    // 0x1234 read as BCD is 1234. The next register, 0x3432, arrives as the bytes 0x34, 0x32, the
    // characters "42", so it is decoded from the raw bytes at data + 2.
    const int32_t energy = m.BCD2BIN(registerAt(data, 0));
    t.check(energy == demo::kMeterEnergy, strf("register 0 in BCD: energy %d", energy));
    const int32_t version = m.ASCII2DEC(data + 2, 2);
    t.check(version == demo::kMeterVersion, strf("register 1 as ASCII digits: version %d", version));
}

// The demo counter: 32 bits over two registers, low word first.
void decodeCounter(MacroCalls &m, const uint8_t *data)
{
    // The first register lands in the high half: 0xE240 and 0x0001 make 0xE2400001, and swapping
    // the words gives 0x0001E240, which is 123456.
    const uint32_t asRead = static_cast<uint32_t>(registerAt(data, 0)) << 16 | registerAt(data, 1);
    const int32_t count = m.SWAPW(static_cast<int32_t>(asRead));
    m.transcript().check(count == demo::kCounterValue,
                         strf("the two registers, words swapped: count %d", count));
}

// Looks with comByteAvailable until expected bytes wait, at most about 2 s:
// 255 bytes of reply take 0.27 s at 9600 baud.
void awaitSerialReply(MacroCalls &m, int32_t port, int32_t expected)
{
    // Running out of looks is not reported; the caller judges the length of what it then fetches.
    // An exception reply has only 5 bytes, fewer than the 9 expected for two registers, so it uses
    // up all 40 looks.
    int32_t waiting = 0;
    for (int look = 0; look < 40 && waiting < expected; ++look) {
        m.DELAY(50);
        waiting = m.comByteAvailable(port);
    }
}

// The same wait for the TCP client, with 50 looks 20 ms apart, so about 1 s at most.
void awaitTcpReply(MacroCalls &m, int32_t expected)
{
    int32_t waiting = 0;
    for (int look = 0; look < 50 && waiting < expected; ++look) {
        m.DELAY(20);
        waiting = m.CountsEthernet();
    }
}

bool sendRtuRequest(MacroCalls &m, int32_t port, const RegisterQuery &q)
{
    std::vector<uint8_t> request = readRequest(q);
    // Taken before the two pushes below, since the CRC covers only the six request bytes and not
    // itself.
    const int32_t crc = m.CRC(request);
    // The CRC travels low byte first.
    request.push_back(static_cast<uint8_t>(m.LOByte(crc)));
    request.push_back(static_cast<uint8_t>(m.HIByte(crc)));
    // Clearing comes before sending: bytes left from earlier would spoil the length check, and a
    // clear after the send could drop the start of the reply.
    m.comClear(port);
    return m.transcript().check(m.sendToCom(port, request) == 1, "the port took the request");
}

bool crcMatches(MacroCalls &m, const std::vector<uint8_t> &reply)
{
    // Needs at least two bytes, because n - 2 is unsigned and would wrap; pollSerialDevice checks
    // the length before it calls.
    const size_t n = reply.size();
    const int32_t crc = m.CRC({reply.data(), n - 2});
    return m.transcript().check(m.LOByte(crc) == reply[n - 2] && m.HIByte(crc) == reply[n - 1],
                                "the reply's CRC matches its last two bytes, low byte first");
}

std::vector<uint8_t> fetchSerialReply(MacroCalls &m, int32_t port)
{
    // getFromCom is given no buffer size, so the vector starts with room for the most it stores
    // and is then cut to the count returned. Zero or a negative result leaves it empty.
    std::vector<uint8_t> reply(kReceiveRoom);
    const int32_t n = m.getFromCom(port, reply.data());
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply;
}

// The MBAP header: transaction 1, protocol 0, the length of what follows.
std::vector<uint8_t> tcpRequest(const RegisterQuery &q)
{
    // The closing 0x06 counts the six bytes readRequest adds. TCP requests carry no CRC.
    std::vector<uint8_t> request = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06};
    for (uint8_t byte : readRequest(q))
        request.push_back(byte);
    return request;
}

bool headerMatches(Transcript &t, const std::vector<uint8_t> &reply, const RegisterQuery &q)
{
    // The length counts unit, function, byte count and registers: 7 for two registers, in a reply
    // of 13 bytes with the six before them.
    const int length = reply[4] << 8 | reply[5];
    return t.check(reply[0] == 0x00 && reply[1] == 0x01 && reply[2] == 0 && reply[3] == 0 &&
                       length == 3 + 2 * q.count,
                   strf("the header answers transaction 1 with %d bytes to follow", 3 + 2 * q.count));
}

std::vector<uint8_t> fetchTcpReply(MacroCalls &m)
{
    std::vector<uint8_t> reply(kReceiveRoom);
    const int32_t n = m.readEthernet(reply.data());
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply;
}

} // namespace

void pollSerialDevice(MacroCalls &m, int32_t port, const MacroPlan &plan)
{
    Transcript &t = m.transcript();
    const RegisterQuery &q = plan.query;
    t.section(strf("serial port %d: Modbus RTU unit %d, %d holding register(s) from %d", port,
                   q.slave, q.count, q.first));
    if (!sendRtuRequest(m, port, q))
        return;
    // Unit, function, byte count, the registers, the CRC.
    const int32_t expected = 5 + 2 * q.count;
    awaitSerialReply(m, port, expected);
    std::vector<uint8_t> reply = fetchSerialReply(m, port);
    // An exception reply is caught before the length check, which would otherwise reject it
    // without showing its code. Its CRC result is only recorded, as answersTheQuery fails the
    // check either way.
    if (reply.size() >= 5 && reply[1] == (kReadHoldingRegisters | 0x80)) {
        crcMatches(m, reply);
        answersTheQuery(t, reply.data(), q);
        return;
    }
    // The length goes first because the later checks index into the reply; the first failure ends
    // the poll, so registers are shown only from a reply that passed all three.
    if (!t.check(reply.size() == size_t(expected), strf("the reply is %d bytes long", expected)) ||
        !crcMatches(m, reply) || !answersTheQuery(t, reply.data(), q))
        return;
    showRegisters(t, reply.data() + 3, q);
    if (plan.simulated)
        decodeMeter(m, reply.data() + 3);
}

void showMissingPort(MacroCalls &m, int32_t port)
{
    Transcript &t = m.transcript();
    t.section(strf("serial port %d", port));
    t.note(strf("skipped: the host has no port %d (give --port%d DEV,BAUD,FRAME)", port, port));
    t.check(m.comByteAvailable(port) == -2, "comByteAvailable reports the missing port with -2");
}

void pollTcpDevice(MacroCalls &m, const MacroPlan &plan)
{
    Transcript &t = m.transcript();
    const RegisterQuery &q = plan.query;
    if (!plan.modbusTcp) {
        t.section("Modbus TCP");
        t.note("skipped: no Modbus TCP device (give --modbus-tcp HOST:PORT)");
        return;
    }
    const Endpoint &device = *plan.modbusTcp;
    t.section(strf("Modbus TCP %s:%u: unit %d, %d holding register(s) from %d",
                   device.host.c_str(), device.port, q.slave, q.count, q.first));
    if (!t.check(m.InitEthernet(device.host, device.port) == 1, "connected within 100 ms"))
        return;
    const std::vector<uint8_t> request = tcpRequest(q);
    // A failure here is recorded but does not end the poll; the reply's length decides that.
    t.check(m.writeEthernet(request) == int32_t(request.size()), "writeEthernet took the request");
    // The header, unit, function, byte count and the registers.
    const int32_t expected = 9 + 2 * q.count;
    awaitTcpReply(m, expected);
    const std::vector<uint8_t> reply = fetchTcpReply(m);
    if (!t.check(reply.size() == size_t(expected), strf("the reply is %d bytes long", expected)) ||
        !headerMatches(t, reply, q) || !answersTheQuery(t, reply.data() + 6, q))
        return;
    // Six header bytes, then unit, function and byte count, put the first register at offset 9,
    // against 3 in the serial reply.
    showRegisters(t, reply.data() + 9, q);
    if (plan.simulated)
        decodeCounter(m, reply.data() + 9);
    t.check(m.ClearEthernet() == 1, "ClearEthernet drops whatever else came");
    t.check(m.CountsEthernet() == 0, "nothing waits after ClearEthernet");
}

} // namespace mfhost
