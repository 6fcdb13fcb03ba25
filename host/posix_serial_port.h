// A host's serial port on a POSIX system: a tty device (a USB adapter, a
// pseudo-terminal's slave side) in raw mode, read without blocking, which
// the library's serial exports can drive. It implements the whole
// QextSerialBase interface on termios and the modem-control ioctls;
// settings also come from the text form of serial_settings.h, as in
// "/dev/ttyUSB0,9600,8N1".
#ifndef MF_HOST_POSIX_SERIAL_PORT_H
#define MF_HOST_POSIX_SERIAL_PORT_H

#include "QextSerialPort.h"
#include "serial_settings.h"

#include <QString>

namespace mfhost {

// Failures set errorString() to a text that names the device and the cause,
// and lastError() to the errno behind it (EINVAL for a setting a tty cannot
// take, EBADF for an operation that needs an open port, ETIMEDOUT for a
// stalled line); a successful open clears lastError().
class PosixSerialPort : public QextSerialPort {
public:
    explicit PosixSerialPort(QObject *parent = nullptr);
    explicit PosixSerialPort(const QString &device, QObject *parent = nullptr);
    ~PosixSerialPort() override; // closes the device
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    // Takes the device, baud rate and frame of settings and opens for
    // reading and writing; flow control and the timeout stay as set. false
    // when it cannot: the port is then not open and errorString() says why,
    // e.g. "cannot open /dev/ttyUSB9: No such file or directory" or
    // "unsupported baud rate 14400 for /dev/ttyUSB0" (a rate termios
    // lacks). A port already open is closed first.
    bool openPort(const SerialSettings &settings);
    // Opens with parseSerialSettings(text); a text it cannot take fails too.
    bool openPort(const QString &text);

    // The device and the line settings.
    SerialSettings settings() const;
    // The file descriptor; -1 when not open.
    int descriptor() const { return fd_; }

    // Back to a 9600 8N1 line without flow control and a 5 s timeout,
    // applied at once to a port that is open.
    void construct() override;

    // Each setter records the setting and, on an open port, applies it at
    // once; a setting the tty refuses leaves the record as it was.
    // BAUD14400, BAUD56000, BAUD76800, BAUD128000, BAUD256000 and
    // STOP_1_5 do not exist on a tty; PAR_MARK and PAR_SPACE need CMSPAR.
    void setBaudRate(BaudRateType rate) override;
    void setDataBits(DataBitsType bits) override;
    void setParity(ParityType parity) override;
    void setStopBits(StopBitsType bits) override;
    void setFlowControl(FlowType flow) override;
    // How long a write waits for the driver to take more bytes, and flush()
    // for the line to drain, before giving up. Reads never wait.
    void setTimeout(ulong sec, ulong millisec) override;

    // Opens portName() with the recorded settings, unbuffered, for the
    // ReadOnly, WriteOnly or ReadWrite part of mode (Text, Append and the
    // rest are ignored: bytes pass unchanged). A port already open is closed
    // first.
    bool open(OpenMode mode) override;
    void close() override;
    // Waits until the driver has sent every byte written, within the
    // timeout.
    void flush() override;
    // The driver's count of bytes waiting, as bytesAvailable().
    qint64 size() const override;

    // The driver's own count of bytes waiting (FIONREAD) plus any byte put
    // back with ungetChar(): 0 when not open, -1 when the driver cannot
    // tell. On a pseudo-terminal the count stops at 4095 even when more is
    // queued behind it.
    qint64 bytesAvailable() override;
    // A call on a const port reaches QIODevice's count of its own buffer.
    using QextSerialPort::bytesAvailable;

    // Puts c back to be read first; needs a port open for reading.
    void ungetChar(char c) override;
    // errorString() becomes the text of the errno value error.
    void translateError(ulong error) override;
    // Raise or drop DTR or RTS (TIOCMBIS, TIOCMBIC); needs an open port.
    void setDtr(bool set = true) override;
    void setRts(bool set = true) override;
    // The LS_ bits of the modem lines (TIOCMGET); 0 when they cannot be
    // read, which a pseudo-terminal never can.
    ulong lineStatus() override;

protected:
    // One non-blocking read: what the driver has now, 0 when nothing waits,
    // -1 when the device fails (a line hung up).
    qint64 readData(char *data, qint64 maxSize) override;
    // Takes every byte, waiting for room in the driver as needed; gives up
    // with what was taken when the driver accepts nothing for the timeout.
    qint64 writeData(const char *data, qint64 size) override;

private:
    qint64 waiting() const;
    bool applyLine(const PortSettings &line);
    template <typename Change>
    void change(Change edit);
    bool needOpen(const QString &what);
    void failed(const QString &what, int error);
    bool openFailed(const QString &what, int error);
    int timeoutMs() const;

    int fd_ = -1;
};

} // namespace mfhost

#endif
