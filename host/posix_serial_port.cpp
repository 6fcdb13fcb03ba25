#include "posix_serial_port.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace mfhost {
namespace {

struct BaudRate {
    qint32 baud;
    speed_t code;
};

// The rates termios can name; anything else would need a driver-specific
// call.
constexpr BaudRate kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400},
#if defined(B460800)
    {460800, B460800},
#endif
#if defined(B921600)
    {921600, B921600},
#endif
#if defined(B4000000)
    {500000, B500000},   {576000, B576000},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
#endif
};

std::optional<speed_t> speedCode(qint32 baud)
{
    for (const BaudRate &rate : kBaudRates)
        if (rate.baud == baud)
            return rate.code;
    return std::nullopt;
}

// A driver that takes no byte for this long is taken as stuck.
constexpr int kWriteStallMs = 5000;

bool parseFrame(const QString &frame, SerialSettings *settings)
{
    if (frame.size() != 3)
        return false;
    const QChar bits = frame[0], parity = frame[1].toUpper(), stop = frame[2];
    if (bits < QLatin1Char('5') || bits > QLatin1Char('8'))
        return false;
    if (stop != QLatin1Char('1') && stop != QLatin1Char('2'))
        return false;
    if (parity == QLatin1Char('N'))
        settings->parity = Parity::None;
    else if (parity == QLatin1Char('E'))
        settings->parity = Parity::Even;
    else if (parity == QLatin1Char('O'))
        settings->parity = Parity::Odd;
    else
        return false;
    settings->dataBits = bits.digitValue();
    settings->stopBits = stop.digitValue();
    return true;
}

std::optional<SerialSettings> refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Raw bytes both ways: no echo, no line editing, no translation, no flow
// control; reads return at once with what is there.
void makeRaw(termios *tio, const SerialSettings &settings)
{
    cfmakeraw(tio);
    tio->c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY);
    tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio->c_cflag |= CLOCAL | CREAD | sizeFlag(settings.dataBits);
    if (settings.parity != Parity::None)
        tio->c_cflag |= PARENB;
    if (settings.parity == Parity::Odd)
        tio->c_cflag |= PARODD;
    if (settings.stopBits == 2)
        tio->c_cflag |= CSTOPB;
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

std::optional<SerialSettings> parseSerialSettings(const QString &text, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > 3)
        return refuse(error, QStringLiteral("too many parts in '%1': expected DEVICE[,BAUD[,FRAME]]")
                                 .arg(text));
    SerialSettings settings;
    settings.device = parts[0].trimmed();
    if (settings.device.isEmpty())
        return refuse(error, QStringLiteral("no device in '%1'").arg(text));
    if (parts.size() > 1) {
        bool ok = false;
        settings.baud = parts[1].trimmed().toInt(&ok);
        if (!ok || !speedCode(settings.baud))
            return refuse(error, QStringLiteral("unsupported baud rate '%1' in '%2'")
                                     .arg(parts[1].trimmed(), text));
    }
    if (parts.size() > 2 && !parseFrame(parts[2].trimmed(), &settings))
        return refuse(error, QStringLiteral("bad frame '%1' in '%2': expected data bits 5-8, "
                                            "parity N/E/O, stop bits 1/2, as in 8N1")
                                 .arg(parts[2].trimmed(), text));
    return settings;
}

QString serialSettingsText(const SerialSettings &settings)
{
    return QStringLiteral("%1,%2,%3%4%5")
        .arg(settings.device)
        .arg(settings.baud)
        .arg(settings.dataBits)
        .arg(QChar::fromLatin1(static_cast<char>(settings.parity)))
        .arg(settings.stopBits);
}

PosixSerialPort::PosixSerialPort(QObject *parent) : QextSerialPort(parent) {}

PosixSerialPort::~PosixSerialPort() { close(); }

bool PosixSerialPort::fail(const QString &what, int error)
{
    setErrorString(QStringLiteral("%1 %2: %3").arg(what, settings_.device, errnoText(error)));
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return false;
}

bool PosixSerialPort::openPort(const SerialSettings &settings)
{
    close();
    settings_ = settings;
    const std::optional<speed_t> speed = speedCode(settings.baud);
    if (!speed)
        return fail(QStringLiteral("unsupported baud rate %1 for").arg(settings.baud), EINVAL);
    const QByteArray path = settings.device.toLocal8Bit();
    fd_ = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail(QStringLiteral("cannot open"), errno);
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return fail(QStringLiteral("not a serial device:"), errno);
    makeRaw(&tio, settings);
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
        ::tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail(QStringLiteral("cannot configure"), errno);
    // QIODevice's own buffer stays empty, so the driver's count is the
    // whole truth about what can be read.
    return QIODevice::open(ReadWrite | Unbuffered);
}

bool PosixSerialPort::openPort(const QString &text)
{
    QString error;
    const std::optional<SerialSettings> settings = parseSerialSettings(text, &error);
    if (!settings) {
        close();
        setErrorString(error);
        return false;
    }
    return openPort(*settings);
}

bool PosixSerialPort::open(OpenMode)
{
    setErrorString(QStringLiteral("a serial port is opened with openPort()"));
    return false;
}

void PosixSerialPort::close()
{
    if (isOpen())
        QIODevice::close();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

qint64 PosixSerialPort::bytesAvailable()
{
    if (fd_ < 0 || !isOpen())
        return 0;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0)
        return -1;
    return QIODevice::bytesAvailable() + waiting;
}

qint64 PosixSerialPort::readData(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(maxSize));
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR) {
            setErrorString(QStringLiteral("cannot read %1: %2").arg(settings_.device,
                                                                    errnoText(errno)));
            return -1;
        }
    }
}

qint64 PosixSerialPort::writeData(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd_, data + done, static_cast<size_t>(size - done));
        if (put > 0) {
            done += put;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            setErrorString(QStringLiteral("cannot write %1: %2").arg(settings_.device,
                                                                     errnoText(errno)));
            return done > 0 ? done : -1;
        }
        pollfd room{fd_, POLLOUT, 0};
        if (::poll(&room, 1, kWriteStallMs) == 0) {
            setErrorString(QStringLiteral("%1 takes no bytes").arg(settings_.device));
            return done > 0 ? done : -1;
        }
    }
    return done;
}

} // namespace mfhost
