// A host's serial port on a POSIX system: a tty device (a USB adapter, a
// pseudo-terminal's slave side) in raw mode, read without blocking, which
// the library's serial exports can drive. Settings come from a short text,
// "DEVICE[,BAUD[,FRAME]]", as in "/dev/ttyUSB0,9600,8N1".
#ifndef MF_HOST_POSIX_SERIAL_PORT_H
#define MF_HOST_POSIX_SERIAL_PORT_H

#include "QextSerialPort.h"

#include <QString>

#include <optional>

namespace mfhost {

enum class Parity : char { None = 'N', Even = 'E', Odd = 'O' };

struct SerialSettings {
    QString device;   // a path: /dev/ttyUSB0, /dev/pts/3, ...
    qint32 baud = 9600;
    int dataBits = 8; // 5..8
    Parity parity = Parity::None;
    int stopBits = 1; // 1 or 2
};

// Reads "DEVICE[,BAUD[,FRAME]]": FRAME is data bits, parity (N, E or O, either
// case) and stop bits, as in "8N1" or "7E2"; a missing BAUD or FRAME keeps
// the default above. The baud rate must be one the terminal interface knows
// (50 .. 4000000). For text it cannot take: nullopt, and *error (when given)
// says what is wrong.
std::optional<SerialSettings> parseSerialSettings(const QString &text, QString *error = nullptr);

// The settings in the text form above, all three parts given.
QString serialSettingsText(const SerialSettings &settings);

class PosixSerialPort : public QextSerialPort {
public:
    explicit PosixSerialPort(QObject *parent = nullptr);
    ~PosixSerialPort() override; // closes the device
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    // Opens the device for reading and writing, unbuffered, and applies the
    // settings. false when it cannot: the port is then not open and
    // errorString() says why, e.g. "cannot open /dev/ttyUSB9: No such file or
    // directory". A port already open is closed first.
    bool openPort(const SerialSettings &settings);
    // Opens with parseSerialSettings(text); a text it cannot take fails too.
    bool openPort(const QString &text);
    void close() override;

    // The settings of the last successful openPort.
    const SerialSettings &settings() const { return settings_; }
    // The file descriptor; -1 when not open.
    int descriptor() const { return fd_; }

    bool isSequential() const override { return true; }

    // The driver's own count of bytes waiting (FIONREAD): 0 when not open,
    // -1 when the driver cannot tell. On a pseudo-terminal the count stops
    // at 4095 even when more is queued behind it.
    qint64 bytesAvailable() override;
    // A call on a const port reaches QIODevice's count of its own buffer.
    using QextSerialPort::bytesAvailable;

protected:
    // One non-blocking read: what the driver has now, 0 when nothing waits,
    // -1 when the device fails (a line hung up).
    qint64 readData(char *data, qint64 maxSize) override;
    // Takes every byte, waiting for room in the driver as needed; gives up
    // with what was taken when the driver accepts nothing for 5 s.
    qint64 writeData(const char *data, qint64 size) override;

private:
    // A port is opened with openPort only.
    bool open(OpenMode mode) override;
    bool fail(const QString &what, int error);

    int fd_ = -1;
    SerialSettings settings_;
};

} // namespace mfhost

#endif
