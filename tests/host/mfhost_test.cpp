// mfhost end to end: the demo with no options, the devices named by options
// (real libmodbus peers on a pseudo-terminal and on 127.0.0.1), and the
// messages and exit statuses of bad options and missing parts.
#include "demo_values.h"
#include "loopback.h"
#include "mfhost_run.h"
#include "simulated_devices.h"

#include <gtest/gtest.h>

namespace {

using mfhost_test::runMfhost;

bool has(const std::string &output, const std::string &text)
{
    return output.find(text) != std::string::npos;
}

// The expected numbers follow from the bytes. The serial reply is 9 long: unit, function, byte
// count, two registers of 2 bytes and a 2-byte CRC. The TCP reply is 13: a 7-byte header,
// function, byte count and 4 data bytes. SWAPW turns 0xE2400001 into 0x0001E240, which is 123456.
TEST(MfhostDemo, RunsTheWholeExchangeAndEveryValueChecks)
{
    const auto run = runMfhost({});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(has(run.output, "FAILED")) << run.output;
    EXPECT_TRUE(has(run.output, "checks passed")) << run.output;
    // One line per call, with its arguments and result.
    for (const char *line : {"sendToCom(port 0, 8 bytes 01 03 00 00 00 02 C4 0B) = 1",
                             "getFromCom(port 0) = 9, stored 9 bytes 01 03 04 12 34 34 32",
                             "BCD2BIN(0x1234) = 1234", "comByteAvailable(port 1) = -2",
                             "readEthernet() = 13", "SWAPW(0xE2400001) = 123456",
                             "ServerreadEthernet(record) = 7, stored \"PING\\x00 7\"",
                             "ServerwriteEthernet(\"OK:PING\\x00 7\", record) = 1",
                             "ok: the client got the macro's answer"})
        EXPECT_TRUE(has(run.output, line)) << line << "\n" << run.output;
}

// Port 0 lets the system choose, and listenOnLoopback writes the chosen number back through its
// reference parameter. The listener is closed at once, so that mfhost can bind the port itself or,
// in the failure test, so that a connection to it finds no listener.
uint16_t freeLoopbackPort()
{
    uint16_t port = 0;
    mftest::closeSocket(mftest::listenOnLoopback(1, port));
    return port;
}

TEST(MfhostDevices, TalksOnlyToTheDevicesItIsGiven)
{
    // Both devices answer as unit 5, which has to match --slave below.
    mfsim::SimulatedRtuSlave meter(5, {0x0001, 0x0002, 0x0003, 0x0004});
    mfsim::SimulatedModbusTcpServer counter(5, {0x0A0B, 0x0C0D, 0x0E0F, 0x1011});
    const uint16_t serverPort = freeLoopbackPort();
    // The client must exist before the run, because runMfhost returns only after the child has
    // ended. It expects 8 bytes back: the 3 of "OK:" and the 5 of "hello".
    mfsim::SimulatedServerClient client(serverPort, "hello", 8, "");

    const auto run = runMfhost({"--port1", meter.devicePath() + ",19200,8E1", "--slave", "5",
                                "--register", "1", "--count", "3", "--modbus-tcp",
                                "127.0.0.1:" + std::to_string(counter.port()), "--server-port",
                                std::to_string(serverPort)});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(has(run.output, "skipped: the host has no port 0")) << run.output;
    // Reading starts at register 1, so the meter's first value, 0x0001, is left out and the next
    // three are shown.
    EXPECT_TRUE(has(run.output, "registers 1=0x0002 2=0x0003 3=0x0004")) << run.output;
    // Three registers make the reply 15 bytes: a 7-byte header, function, byte count and 3 * 2
    // data bytes.
    EXPECT_TRUE(has(run.output, "readEthernet() = 15")) << run.output;
    EXPECT_FALSE(has(run.output, "BCD2BIN")) << "a real device's registers are shown raw";
    EXPECT_EQ(client.waitForReply(15000), "OK:hello") << client.error();
}

// As mfhost.exe runs under Wine: the demo's devices outside the host.
TEST(MfhostDevices, TheDemosDevicesRunOutsideAreCheckedAsInTheDemo)
{
    using namespace mfhost::demo;
    // The devices hold the demo's own register values, because --demo-devices makes mfhost check
    // what it reads against them, as the "ok:" lines below show.
    mfsim::SimulatedRtuSlave meter(kUnit, kMeterRegisters);
    mfsim::SimulatedModbusTcpServer counter(kUnit, kCounterRegisters);
    const uint16_t serverPort = freeLoopbackPort();
    mfsim::SimulatedServerClient client(serverPort, kGreeting,
                                         kAnswerPrefix.size() + kGreeting.size(), kTrailer);

    // No --slave here: mfhost refuses it together with --demo-devices and exits with status 2.
    const auto run = runMfhost({"--port0", meter.devicePath() + ",9600,8N1", "--modbus-tcp",
                                "127.0.0.1:" + std::to_string(counter.port()), "--server-port",
                                std::to_string(serverPort), "--demo-devices"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char *line : {"ok: register 0 in BCD: energy 1234",
                             "ok: the two registers, words swapped: count 123456",
                             "ok: they are the client's greeting",
                             "ok: nothing is held after ServerClearEthernet"})
        EXPECT_TRUE(has(run.output, line)) << line << "\n" << run.output;
    EXPECT_EQ(client.waitForReply(15000), kAnswerPrefix + kGreeting) << client.error();
}

TEST(MfhostDevices, AFailedCheckEndsInAFailedLineAndExitStatus1)
{
    // Nobody listens on this port any more, so the connection attempt is the check that fails.
    const uint16_t closed = freeLoopbackPort();
    const auto run = runMfhost({"--modbus-tcp", "127.0.0.1:" + std::to_string(closed)});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(has(run.output, "FAILED: connected within 100 ms")) << run.output;
    // The leading line break ties the match to the summary line, and the blank after the 1 keeps a
    // count such as 11 from matching: exactly one check may fail.
    EXPECT_TRUE(has(run.output, "\nFAILED: 1 of ")) << run.output;
}

struct BadStart {
    std::vector<std::string> args;
    // In the cases below, 2 stands for options refused as given, and 3 for accepted options whose
    // device or library cannot be opened, loaded or used.
    int status;
    // A fragment searched for anywhere in the output, so it may leave out the start or end of the
    // line.
    const char *message;
};

TEST(MfhostOptions, BadOptionsAndMissingPartsStopWithAClearMessage)
{
    // The limits are tested just past their edge where that matters: register 65535 with a count
    // of 2 would need register 65536. The form --server-port=70000 also shows that a value may
    // follow an equals sign, since the complaint is about the number and not about an unknown
    // option.
    const BadStart cases[] = {
        {{"--bogus"}, 2, "mfhost: unknown option '--bogus'"},
        {{"--port0"}, 2, "mfhost: --port0 needs a value"},
        {{"--port0", "/dev/ttyUSB0,9600,9X1"}, 2, "mfhost: --port0 wants DEVICE,BAUD,FRAME"},
        {{"--server-port=70000"}, 2, "--server-port wants a whole number from 1 to 65535"},
        {{"--modbus-tcp", "localhost"}, 2, "--modbus-tcp wants HOST:PORT, not 'localhost'"},
        {{"--count", "3"}, 2, "go with a device"},
        {{"--demo-devices"}, 2, "--demo-devices goes with the devices it names"},
        {{"--demo-devices", "--server-port", "5020", "--slave", "2"}, 2,
         "do not go with --demo-devices"},
        {{"--modbus-tcp", "127.0.0.1:502", "--register", "65535", "--count", "2"}, 2,
         "runs past register 65535"},
        {{"--port0", "/dev/mfhost-no-such-tty,9600,8N1"}, 3,
         "mfhost: port 0: cannot open /dev/mfhost-no-such-tty"},
        {{"--library", "/nonexistent/libMacroFunction.so.1"}, 3,
         "mfhost: cannot load the library /nonexistent/libMacroFunction.so.1"},
        // Loads, but defines none of the names.
        {{"--library", "libc.so.6"}, 3,
         "lacks 41 of the 41 exports: ADDSUM, ASCII2DEC, ASCII2FLOAT"},
    };
    for (const BadStart &c : cases) {
        const auto run = runMfhost(c.args);
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.output;
        EXPECT_TRUE(has(run.output, c.message)) << c.message << "\n" << run.output;
    }
}

// The table above pins only the start of the list of missing names. These come from elsewhere in
// it and include both constructor symbols: C1 and C2 are the complete-object and base-object
// constructors, which the Itanium C++ ABI names separately, so a host may need either.
TEST(MfhostOptions, NamesEveryMissingExport)
{
    const auto run = runMfhost({"--library", "libc.so.6"});
    for (const char *name : {"_ZN13MacroFunctionC1Ev", "_ZN13MacroFunctionC2Ev",
                             "ServerwriteEthernet", "XORSUM", "comByteAvailable", "writeEthernet"})
        EXPECT_TRUE(has(run.output, name)) << name << "\n" << run.output;
}

TEST(MfhostOptions, HelpListsTheOptions)
{
    const auto run = runMfhost({"--help"});
    // Asking for help is a success, unlike a refused option, which gives 2.
    EXPECT_EQ(run.status, 0);
    for (const char *option : {"--library", "--port0", "--port1", "--modbus-tcp", "--server-port"})
        EXPECT_TRUE(has(run.output, option)) << option;
}

} // namespace
