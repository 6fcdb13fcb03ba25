// A host's serial port on Windows: a COM port (a USB adapter, a built-in
// port, a port Wine maps to a tty) through the Windows communications API,
// read without blocking, which the library's serial exports can drive. It
// implements the whole QextSerialBase interface; settings also come from
// the text form of serial_settings.h, as in "COM1,9600,8N1".
#ifndef MF_HOST_WIN_SERIAL_PORT_H
#define MF_HOST_WIN_SERIAL_PORT_H

#include "QextSerialPort.h"

#include <QString>

namespace mfhost {

// Failures set errorString() to a text that names the port and the cause,
// and lastError() to the Windows error code behind it; a successful open
// clears lastError().
class WinSerialPort : public QextSerialPort {
public:
    explicit WinSerialPort(QObject *parent = nullptr);
    explicit WinSerialPort(const QString &device, QObject *parent = nullptr);
    ~WinSerialPort() override; // closes the port
    WinSerialPort(const WinSerialPort &) = delete;
    WinSerialPort &operator=(const WinSerialPort &) = delete;

    // Opens with parseSerialSettings(text) for reading and writing; flow
    // control and the timeout stay as set. A text it cannot take fails too;
    // the driver may still refuse the baud rate.
    bool openPort(const QString &text);

    // Back to a 9600 8N1 line without flow control and a 5 s timeout,
    // applied at once to a port that is open.
    void construct() override;

    // Each setter records the setting and, on an open port, applies it at
    // once (SetCommState); a setting the driver refuses leaves the record as
    // it was.
    void setBaudRate(BaudRateType rate) override;
    void setDataBits(DataBitsType bits) override;
    void setParity(ParityType parity) override;
    void setStopBits(StopBitsType bits) override;
    void setFlowControl(FlowType flow) override;
    // How long a write may take before it gives up with what was sent.
    // Reads never wait.
    void setTimeout(ulong sec, ulong millisec) override;

    // Opens portName() (\\.\ is put in front of a bare COMn) with the
    // recorded settings, unbuffered, for the ReadOnly, WriteOnly or
    // ReadWrite part of mode. A port already open is closed first.
    bool open(OpenMode mode) override;
    void close() override;
    // Waits until the driver has sent every byte written.
    void flush() override;
    // The driver's count of bytes waiting, as bytesAvailable().
    qint64 size() const override;

    // The driver's input count (ClearCommError) plus any byte put back with
    // ungetChar(): 0 when not open, -1 when the driver cannot tell.
    qint64 bytesAvailable() override;
    // A call on a const port reaches QIODevice's count of its own buffer.
    using QextSerialPort::bytesAvailable;

    // Puts c back to be read first; needs a port open for reading.
    void ungetChar(char c) override;
    // errorString() becomes the system's text for the Windows error code.
    void translateError(ulong error) override;
    // Raise or drop DTR or RTS (EscapeCommFunction); needs an open port.
    // RTS is the driver's under hardware flow control.
    void setDtr(bool set = true) override;
    void setRts(bool set = true) override;
    // The LS_ bits: CTS, DSR, DCD and RI as the driver reads them, DTR and
    // RTS as last set; 0 when the port cannot tell.
    ulong lineStatus() override;

protected:
    // One read that returns at once: what the driver has now, 0 when
    // nothing waits, -1 when the port fails.
    qint64 readData(char *data, qint64 maxSize) override;
    // Takes the bytes within the timeout; gives up with what was taken when
    // the driver accepts no more in that time.
    qint64 writeData(const char *data, qint64 size) override;

private:
    qint64 waiting() const;
    bool applyLine(const PortSettings &line);
    template <typename Change>
    void change(Change edit);
    bool writeLine(const PortSettings &line);
    bool applyTimeouts();
    bool needOpen(const char *what);
    void failed(const QString &what, ulong error);
    bool openFailed(const QString &what, ulong error);

    void *handle_ = nullptr; // a HANDLE; null when not open
    bool dtr_ = true;
    bool rts_ = true;
};

} // namespace mfhost

#endif
