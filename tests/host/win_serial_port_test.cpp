// The Windows port class without a device: what it does with a port that
// cannot be opened or is not open. The demo under Wine
// (scripts/demo-windows.sh) drives it on a real COM port.
#include "win_serial_port.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

namespace {

using mfhost::WinSerialPort;

// A failed open has to leave the object answering like a port that was not opened: the byte count
// is 0 rather than an error value, and the reason stays readable.
TEST(WinSerialPort, APortThatCannotBeOpenedSaysWhichAndWhyAndStaysClosed)
{
    WinSerialPort port;
    EXPECT_FALSE(port.openPort(QString::fromLatin1("COM250,9600,8N1")));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(port.errorString().startsWith(QString::fromLatin1("cannot open COM250: ")))
        << port.errorString().toStdString();
    EXPECT_NE(port.lastError(), 0u);
    EXPECT_EQ(port.bytesAvailable(), 0);
    // The same object is used again, so its text must move on from the first failure. 9601 is one
    // away from the valid 9600, so a rate rounded to the nearest one would be caught.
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
    // Zero here shows that the setters need no device. It has to be read before setDtr(), which
    // leaves an error behind.
    EXPECT_EQ(port.lastError(), 0u);

    port.setDtr(true);
    EXPECT_EQ(port.lastError(), static_cast<ulong>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(port.lineStatus(), 0u);
    EXPECT_EQ(port.size(), 0);
    EXPECT_EQ(port.bytesAvailable(), 0);

    // construct() takes 19200 back to 9600 and the flow control back to off, but keeps the port's
    // name.
    port.construct();
    EXPECT_EQ(port.baudRate(), BAUD9600);
    EXPECT_EQ(port.flowControl(), FLOW_OFF);
    EXPECT_EQ(port.portName(), QString::fromLatin1("COM250"));
}

// Values the enumerations can hold but name no setting.
TEST(WinSerialPort, ASettingNoEnumeratorNamesIsRefusedAndTheRecordStays)
{
    struct Case {
        std::function<void(WinSerialPort &)> set;
        const char *says;
    };
    const Case cases[] = {
        {[](WinSerialPort &p) { p.setBaudRate(static_cast<BaudRateType>(BAUD256000 + 1)); },
         "no such baud rate for"},
        {[](WinSerialPort &p) { p.setParity(static_cast<ParityType>(PAR_SPACE + 1)); },
         "no such parity for"},
        {[](WinSerialPort &p) { p.setStopBits(static_cast<StopBitsType>(STOP_2 + 1)); },
         "no such stop bits for"},
        {[](WinSerialPort &p) { p.setFlowControl(static_cast<FlowType>(FLOW_XONXOFF + 1)); },
         "no such flow control for"},
    };
    for (const Case &c : cases) {
        // A new port for each case, so that the error of one refusal cannot satisfy the checks of
        // the next.
        WinSerialPort port(QString::fromLatin1("COM250"));
        // 19200 differs from the 9600 that construct() sets, so a refused setter that fell back to
        // defaults would show.
        port.setBaudRate(BAUD19200);
        port.setParity(PAR_EVEN);
        c.set(port);
        EXPECT_EQ(port.lastError(), static_cast<ulong>(ERROR_INVALID_PARAMETER)) << c.says;
        EXPECT_TRUE(port.errorString().startsWith(QString::fromLatin1(c.says) +
                                                  QString::fromLatin1(" COM250: ")))
            << port.errorString().toStdString();
        // All five settings are read back, not just the refused one, so a setter that disturbs its
        // neighbours fails too.
        EXPECT_EQ(port.baudRate(), BAUD19200) << c.says;
        EXPECT_EQ(port.dataBits(), DATA_8) << c.says;
        EXPECT_EQ(port.parity(), PAR_EVEN) << c.says;
        EXPECT_EQ(port.stopBits(), STOP_1) << c.says;
        EXPECT_EQ(port.flowControl(), FLOW_OFF) << c.says;
    }
}

} // namespace
