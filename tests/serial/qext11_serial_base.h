// The port base of qextserialport release 1.1 as its interface is known:
// the five setting enums and QextSerialBase's virtual functions in their
// declaration order. Written independently of include/QextSerialPort.h
// (which this file must never include), so that the layout test checks the
// library against this list rather than against its own header.
//
// In the global namespace, as a host of that release has it; a test that
// holds it beside the library's declaration defines MF_QEXT11_NAMESPACE to
// put it in a namespace of its own.
#ifndef MF_TESTS_SERIAL_QEXT11_SERIAL_BASE_H
#define MF_TESTS_SERIAL_QEXT11_SERIAL_BASE_H

#include <QIODevice>
#include <QString>

#if defined(MF_QEXT11_NAMESPACE)
namespace MF_QEXT11_NAMESPACE {
#endif

enum BaudRateType {
    BAUD50, BAUD75, BAUD110, BAUD134, BAUD150, BAUD200, BAUD300, BAUD600, BAUD1200, BAUD1800,
    BAUD2400, BAUD4800, BAUD9600, BAUD14400, BAUD19200, BAUD38400, BAUD56000, BAUD57600,
    BAUD76800, BAUD115200, BAUD128000, BAUD256000
};
enum DataBitsType { DATA_5, DATA_6, DATA_7, DATA_8 };
enum ParityType { PAR_NONE, PAR_ODD, PAR_EVEN, PAR_MARK, PAR_SPACE };
enum StopBitsType { STOP_1, STOP_1_5, STOP_2 };
enum FlowType { FLOW_OFF, FLOW_HARDWARE, FLOW_XONXOFF };

struct PortSettings {
    BaudRateType BaudRate;
    DataBitsType DataBits;
    ParityType Parity;
    StopBitsType StopBits;
    FlowType FlowControl;
    ulong Timeout_Sec;
    ulong Timeout_Millisec;
};

// "new": a slot after QIODevice's own; "over": QIODevice's slot.
class QextSerialBase : public QIODevice {
public:
    QextSerialBase() { QextSerialBase::construct(); }
    ~QextSerialBase() override {}                                   //  1 over
    virtual void construct()                                        //  2 new
    {
        Settings = PortSettings{BAUD115200, DATA_8, PAR_NONE, STOP_1, FLOW_HARDWARE, 0, 500};
        setOpenMode(QIODevice::NotOpen);
    }
    virtual void setPortName(const QString &name) { port = name; } //  3 new
    virtual QString portName() const { return port; }               //  4 new
    virtual void setBaudRate(BaudRateType) = 0;                     //  5 new
    virtual BaudRateType baudRate() const { return Settings.BaudRate; }
    virtual void setDataBits(DataBitsType) = 0;                     //  7 new
    virtual DataBitsType dataBits() const { return Settings.DataBits; }
    virtual void setParity(ParityType) = 0;                         //  9 new
    virtual ParityType parity() const { return Settings.Parity; }
    virtual void setStopBits(StopBitsType) = 0;                     // 11 new
    virtual StopBitsType stopBits() const { return Settings.StopBits; }
    virtual void setFlowControl(FlowType) = 0;                      // 13 new
    virtual FlowType flowControl() const { return Settings.FlowControl; }
    virtual void setTimeout(ulong sec, ulong millisec) = 0;         // 15 new
    bool open(OpenMode mode) override = 0;                          // 16 over
    bool isSequential() const override { return true; }             // 17 over
    void close() override = 0;                                      // 18 over
    virtual void flush() = 0;                                       // 19 new
    qint64 size() const override = 0;                               // 20 over
    virtual qint64 bytesAvailable() = 0;                            // 21 new, 16th
    bool atEnd() const override { return size() == 0; }             // 22 over
    virtual void ungetChar(char c) = 0;                             // 23 new
    virtual qint64 readLine(char *data, qint64 maxSize)             // 24 new
    {
        return QIODevice::readLine(data, maxSize);
    }
    virtual ulong lastError() const { return lastErr; }             // 25 new
    virtual void translateError(ulong error) = 0;                   // 26 new
    virtual void setDtr(bool set = true) = 0;                       // 27 new
    virtual void setRts(bool set = true) = 0;                       // 28 new
    virtual ulong lineStatus() = 0;                                 // 29 new

protected:
    qint64 readData(char *data, qint64 maxSize) override = 0;
    qint64 writeData(const char *data, qint64 maxSize) override = 0;

    QString port;
    PortSettings Settings{};
    ulong lastErr = 0;
};

#if defined(MF_QEXT11_NAMESPACE)
} // namespace MF_QEXT11_NAMESPACE
#endif

#endif
