// The settings text of every port class: what it takes, what it refuses
// and why, and its text form read back.
#include "serial_settings.h"

#include <gtest/gtest.h>

namespace {

using mfhost::parseSerialSettings;
using mfhost::serialSettingsText;

// One accepted text and the settings it must give. Parts left out of the text fall back to 9600
// baud and 8N1, so the expected fields are filled in for short texts too.
struct Good {
    const char *text;
    const char *device;
    BaudRateType baud;
    DataBitsType bits;
    ParityType parity;
    StopBitsType stop;
};

TEST(SerialSettings, TakesDeviceBaudAndFrame)
{
    // A frame is data bits, parity letter and stop bits. Letters may be lower case and blanks
    // around a part are dropped: "/dev/ttyUSB0, 300 ,5o1" gives 300 baud, 5 data bits, odd parity
    // and 1 stop bit.
    const Good cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0", BAUD9600, DATA_8, PAR_NONE, STOP_1},
        {"/dev/ttyUSB0,9600,8N1", "/dev/ttyUSB0", BAUD9600, DATA_8, PAR_NONE, STOP_1},
        {"/dev/ttyUSB0,115200", "/dev/ttyUSB0", BAUD115200, DATA_8, PAR_NONE, STOP_1},
        {"/dev/ttyUSB0, 300 ,5o1", "/dev/ttyUSB0", BAUD300, DATA_5, PAR_ODD, STOP_1},
        {"/dev/ttyUSB0,50,8s2", "/dev/ttyUSB0", BAUD50, DATA_8, PAR_SPACE, STOP_2},
        {"COM3,19200", "COM3", BAUD19200, DATA_8, PAR_NONE, STOP_1},
        {" COM12 , 115200 , 7e2 ", "COM12", BAUD115200, DATA_7, PAR_EVEN, STOP_2},
        {"\\\\.\\COM4,256000,5M1", "\\\\.\\COM4", BAUD256000, DATA_5, PAR_MARK, STOP_1},
        // Rates that BaudRateType names and termios lacks: the POSIX port
        // refuses them when it opens.
        {"COM2,14400,6S2", "COM2", BAUD14400, DATA_6, PAR_SPACE, STOP_2},
        {"COM2,56000,8E1", "COM2", BAUD56000, DATA_8, PAR_EVEN, STOP_1},
    };
    for (const Good &c : cases) {
        std::string error;
        const auto s = parseSerialSettings(c.text, &error);
        ASSERT_TRUE(s) << c.text << ": " << error;
        EXPECT_EQ(s->device, c.device) << c.text;
        EXPECT_EQ(s->line.baudRate, c.baud) << c.text;
        EXPECT_EQ(s->line.dataBits, c.bits) << c.text;
        EXPECT_EQ(s->line.parity, c.parity) << c.text;
        EXPECT_EQ(s->line.stopBits, c.stop) << c.text;
        // The round trip compares the written text with itself after a second parse, not with
        // c.text, which may have blanks, lower case or missing parts that the written form need
        // not keep.
        const auto again = parseSerialSettings(serialSettingsText(*s));
        ASSERT_TRUE(again) << serialSettingsText(*s);
        EXPECT_EQ(serialSettingsText(*again), serialSettingsText(*s));
        EXPECT_EQ(again->line.baudRate, c.baud) << serialSettingsText(*s);
        EXPECT_EQ(again->line.parity, c.parity) << serialSettingsText(*s);
    }
    // A text already in the written form must come back unchanged, which pins the exact format;
    // the loop shows only that it is stable.
    const auto plain = parseSerialSettings("/dev/ttyS1,1200,7E2");
    ASSERT_TRUE(plain);
    EXPECT_EQ(serialSettingsText(*plain), "/dev/ttyS1,1200,7E2");
}

TEST(SerialSettings, RefusesWhatItCannotTakeAndSaysWhy)
{
    // A part that is present but empty is refused, not defaulted: "COM1" alone would get 9600
    // baud, while "COM1," fails on the rate ''. Numbers are not rounded to a near rate either, as
    // 9601 shows.
    const std::pair<const char *, const char *> cases[] = {
        {"", "no device"},
        {",9600,8N1", "no device"},
        {"COM1,9601", "unsupported baud rate '9601'"},
        {"COM1,230400", "unsupported baud rate '230400'"},
        {"COM1,fast", "unsupported baud rate 'fast'"},
        {"COM1,-9600", "unsupported baud rate '-9600'"},
        {"COM1,", "unsupported baud rate ''"},
        {"COM1,9600,9N1", "bad frame '9N1'"},
        {"COM1,9600,4N1", "bad frame '4N1'"},
        {"COM1,9600,8X1", "bad frame '8X1'"},
        {"COM1,9600,8N3", "bad frame '8N3'"},
        {"COM1,9600,8N", "bad frame '8N'"},
        {"COM1,9600,8N1,x", "too many parts"},
    };
    for (const auto &[text, why] : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(parseSerialSettings(text, &error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    }
}

TEST(SerialSettings, TheTextSetsTheLineAndKeepsFlowControlAndTimeout)
{
    PortSettings current;
    // Values that the text cannot express, so finding them in the result shows that they came from
    // current.
    current.flowControl = FLOW_HARDWARE;
    current.timeoutSec = 3;
    current.timeoutMillisec = 250;
    const auto s = parseSerialSettings("COM1,19200,7O2");
    ASSERT_TRUE(s);
    const PortSettings line = mfhost::withLineOf(*s, current);
    EXPECT_EQ(line.baudRate, BAUD19200);
    EXPECT_EQ(line.dataBits, DATA_7);
    EXPECT_EQ(line.parity, PAR_ODD);
    EXPECT_EQ(line.stopBits, STOP_2);
    EXPECT_EQ(line.flowControl, FLOW_HARDWARE);
    EXPECT_EQ(line.timeoutSec, 3u);
    EXPECT_EQ(line.timeoutMillisec, 250u);
}

} // namespace
