// The Windows port class without a device: its text form, and what it does
// with a port that cannot be opened or is not open. The demo under Wine
// (scripts/demo-windows.sh) drives it on a real COM port.
#include "win_serial_port.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using mfhost::parseWinPortText;
using mfhost::WinSerialPort;

// One text the parser must take and the five values it must yield. Fields the text leaves out
// still get an expected value, so the defaults are checked too.
struct GoodText {
    const char *text;
    const char *device;
    BaudRateType baud;
    DataBitsType bits;
    ParityType parity;
    StopBitsType stop;
};

TEST(WinPortText, TakesDeviceBaudAndFrame)
{
    // A text with no baud rate gets 9600, and one with no frame gets 8N1, so "COM3,19200" is 19200
    // baud with 8 data bits, no parity and 1 stop bit. Blanks around a part are dropped and the
    // parity letter may be in either case: " COM12 , 115200 , 7e2 " gives COM12, 115200, 7 bits,
    // even, 2 stop bits. A device path keeps its prefix.
    const GoodText cases[] = {
        {"COM1", "COM1", BAUD9600, DATA_8, PAR_NONE, STOP_1},
        {"COM3,19200", "COM3", BAUD19200, DATA_8, PAR_NONE, STOP_1},
        {" COM12 , 115200 , 7e2 ", "COM12", BAUD115200, DATA_7, PAR_EVEN, STOP_2},
        {"\\\\.\\COM4,256000,5M1", "\\\\.\\COM4", BAUD256000, DATA_5, PAR_MARK, STOP_1},
        {"COM2,14400,6S2", "COM2", BAUD14400, DATA_6, PAR_SPACE, STOP_2},
        {"COM2,300,8O1", "COM2", BAUD300, DATA_8, PAR_ODD, STOP_1},
    };
    for (const GoodText &c : cases) {
        const auto port = parseWinPortText(QString::fromLatin1(c.text));
        // Stops the test here, because the checks below dereference the result.
        ASSERT_TRUE(port) << c.text;
        EXPECT_EQ(port->device, QString::fromLatin1(c.device)) << c.text;
        EXPECT_EQ(port->line.baudRate, c.baud) << c.text;
        EXPECT_EQ(port->line.dataBits, c.bits) << c.text;
        EXPECT_EQ(port->line.parity, c.parity) << c.text;
        EXPECT_EQ(port->line.stopBits, c.stop) << c.text;
    }
}

TEST(WinPortText, RefusesWhatItCannotTakeAndSaysWhy)
{
    // The second string is a fragment the message must contain, not the whole message.
    const std::pair<const char *, const char *> cases[] = {
        {"", "no device"},
        {",9600", "no device"},
        {"COM1,9601", "unsupported baud rate '9601'"},
        {"COM1,fast", "unsupported baud rate 'fast'"},
        {"COM1,9600,9N1", "bad frame '9N1'"},
        {"COM1,9600,8X1", "bad frame '8X1'"},
        {"COM1,9600,8N3", "bad frame '8N3'"},
        {"COM1,9600,8N", "bad frame '8N'"},
        {"COM1,9600,8N1,x", "too many parts"},
    };
    for (const auto &[text, why] : cases) {
        // Fresh for each case, so a message left by an earlier text cannot satisfy the check.
        QString error;
        EXPECT_FALSE(parseWinPortText(QString::fromLatin1(text), &error)) << text;
        EXPECT_TRUE(error.contains(QString::fromLatin1(why))) << text << ": " << error.toStdString();
    }
}

TEST(WinSerialPort, APortThatCannotBeOpenedSaysWhichAndWhyAndStaysClosed)
{
    WinSerialPort port;
    // Relies on the machine having no COM250 that can be opened.
    EXPECT_FALSE(port.openPort(QString::fromLatin1("COM250,9600,8N1")));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.errorString().startsWith(QString::fromLatin1("cannot open COM250: ")))
        << port.errorString().toStdString();
    EXPECT_NE(port.lastError(), 0u);
    EXPECT_EQ(port.bytesAvailable(), 0);
    // A text that does not parse fails openPort() as well, and its message replaces the one from
    // the failed open.
    EXPECT_FALSE(port.openPort(QString::fromLatin1("COM1,9601")));
    EXPECT_TRUE(port.errorString().contains(QString::fromLatin1("unsupported baud rate")));
}

TEST(WinSerialPort, AClosedPortRecordsSettingsAndRefusesTheLines)
{
    WinSerialPort port(QString::fromLatin1("COM250"));
    port.setBaudRate(BAUD19200);
    port.setParity(PAR_EVEN);
    port.setFlowControl(FLOW_XONXOFF);
    port.setTimeout(1, 250);
    EXPECT_EQ(port.baudRate(), BAUD19200);
    EXPECT_EQ(port.parity(), PAR_EVEN);
    EXPECT_EQ(port.flowControl(), FLOW_XONXOFF);
    // None of the setters may count as a failed operation while the port is closed. It also shows
    // that the error checked next comes from setDtr().
    EXPECT_EQ(port.lastError(), 0u);

    port.setDtr(true);
    EXPECT_EQ(port.lastError(), static_cast<ulong>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(port.lineStatus(), 0u);
    EXPECT_EQ(port.size(), 0);
    EXPECT_EQ(port.bytesAvailable(), 0);

    // Puts the settings back to their defaults but keeps the name: 19200 returns to 9600 and
    // XON/XOFF to off, while COM250 stays.
    port.construct();
    EXPECT_EQ(port.baudRate(), BAUD9600);
    EXPECT_EQ(port.flowControl(), FLOW_OFF);
    EXPECT_EQ(port.portName(), QString::fromLatin1("COM250"));
}

} // namespace
