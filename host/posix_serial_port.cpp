/*
 * Drives a tty through termios behind the QextSerialPort interface. Settings are kept in
 * m_settings and pass a check for what a tty can do before they reach the device; set while the
 * port is closed, they wait there for the next open. Opening ends any earlier connection, opens
 * the descriptor without blocking, applies the settings and only then opens the QIODevice side.
 * Reads return what is there, while writes and flushes wait up to the configured timeout. Failures
 * are left in m_lastError as an errno value, mostly with a text that names the port.
 */
#include "posix_serial_port.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace mfhost {
namespace {

// The rates of BaudRateType that termios has; the others it lacks.
struct Speed {
    BaudRateType type;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {BAUD50, B50},       {BAUD75, B75},       {BAUD110, B110},     {BAUD134, B134},
    {BAUD150, B150},     {BAUD200, B200},     {BAUD300, B300},     {BAUD600, B600},
    {BAUD1200, B1200},   {BAUD1800, B1800},   {BAUD2400, B2400},   {BAUD4800, B4800},
    {BAUD9600, B9600},   {BAUD19200, B19200}, {BAUD38400, B38400}, {BAUD57600, B57600},
    {BAUD115200, B115200},
};

// No value means the rate is not in the table. refusal() turns that into an error, so makeRaw()
// can take the result without testing it.
std::optional<speed_t> speedOf(BaudRateType type)
{
    for (const Speed &speed : kSpeeds)
        if (speed.type == type)
            return speed.code;
    return std::nullopt;
}

// Mark and space parity are the parity bit held at 1 or 0, which termios
// spells as sticky odd or even parity where the system has it.
#if defined(CMSPAR)
constexpr tcflag_t kStickyParity = CMSPAR;
#else
// At 0 the flag operations in makeRaw() do nothing, and refusal() turns mark and space parity
// away.
constexpr tcflag_t kStickyParity = 0;
#endif

struct ModemLine {
    int line;
    ulong status;
};

// Pairs each modem bit of the system with the status bit lineStatus() reports for it. RTS and DTR
// are the port's own outputs, read back.
constexpr ModemLine kModemLines[] = {
    {TIOCM_CTS, LS_CTS}, {TIOCM_DSR, LS_DSR}, {TIOCM_CAR, LS_DCD},
    {TIOCM_RNG, LS_RI},  {TIOCM_RTS, LS_RTS}, {TIOCM_DTR, LS_DTR},
};

// The timeout a fresh port has: a driver that takes no byte for this long
// is taken as stuck.
constexpr ulong kDefaultTimeoutSec = 5;

// Eight bits is also the result for a value outside the four cases.
tcflag_t sizeFlag(DataBitsType bits)
{
    switch (bits) {
    case DATA_5: return CS5;
    case DATA_6: return CS6;
    case DATA_7: return CS7;
    case DATA_8: break;
    }
    return CS8;
}

// What a tty cannot do, as the start of an error text; empty when it can.
QString refusal(const PortSettings &line)
{
    const int32_t baud = baudRateValue(line.baudRate);
    // 0 means the type has no known rate, so the text can only give the raw enum value; the next
    // test is for a known rate that termios lacks.
    if (baud == 0)
        return QStringLiteral("unsupported baud rate (BaudRateType %1) for").arg(line.baudRate);
    if (!speedOf(line.baudRate))
        return QStringLiteral("unsupported baud rate %1 for").arg(baud);
    if (line.stopBits == STOP_1_5)
        return QStringLiteral("no 1.5 stop bits on");
    if ((line.parity == PAR_MARK || line.parity == PAR_SPACE) && kStickyParity == 0)
        return QStringLiteral("no mark or space parity on");
    return QString();
}

// Raw bytes both ways: no echo, no line editing, no translation; reads
// return at once with what is there.
void makeRaw(termios *tio, const PortSettings &line)
{
    cfmakeraw(tio);
    // The structure holds whatever the tty was last set to, so each flag set below is cleared
    // first. Otherwise going from two stop bits to one, or from odd parity to even, would leave
    // the old bit on.
    tio->c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY);
    tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio->c_cflag &= ~kStickyParity;
    // CLOCAL keeps a missing carrier from blocking or ending the connection, and CREAD turns the
    // receiver on. The size is a field of several bits, so it can only be ORed in after CSIZE was
    // cleared.
    tio->c_cflag |= CLOCAL | CREAD | sizeFlag(line.dataBits);
    // Odd is PARENB with PARODD, and even is PARENB alone. Adding the sticky flag makes these mark
    // and space: mark sets all three, space sets PARENB and the sticky flag.
    if (line.parity != PAR_NONE)
        tio->c_cflag |= PARENB;
    if (line.parity == PAR_ODD || line.parity == PAR_MARK)
        tio->c_cflag |= PARODD;
    if (line.parity == PAR_MARK || line.parity == PAR_SPACE)
        tio->c_cflag |= kStickyParity;
    if (line.stopBits == STOP_2)
        tio->c_cflag |= CSTOPB;
    if (line.flowControl == FLOW_HARDWARE)
        tio->c_cflag |= CRTSCTS;
    if (line.flowControl == FLOW_XONXOFF)
        tio->c_iflag |= IXON | IXOFF;
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
    const speed_t speed = *speedOf(line.baudRate); // refusal() has checked it
    ::cfsetispeed(tio, speed);
    ::cfsetospeed(tio, speed);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

PosixSerialPort::PosixSerialPort(QObject *parent) : QextSerialPort(parent)
{
    PosixSerialPort::construct();
}

PosixSerialPort::PosixSerialPort(const QString &device, QObject *parent)
    : QextSerialPort(device, parent)
{
    PosixSerialPort::construct();
}

PosixSerialPort::~PosixSerialPort() { PosixSerialPort::close(); }

void PosixSerialPort::failed(const QString &what, int error)
{
    m_lastError = static_cast<ulong>(error);
    // One arg() call fills all three places at once, so a percent sign in a port name is not taken
    // for a place marker.
    setErrorString(QStringLiteral("%1 %2: %3").arg(what, m_portName, errnoText(error)));
}

// Returns false so that open() and openPort() can report, clean up and leave in one statement. The
// error comes by value, so closing the descriptor cannot change it.
bool PosixSerialPort::openFailed(const QString &what, int error)
{
    failed(what, error);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return false;
}

bool PosixSerialPort::needOpen(const QString &what)
{
    if (fd_ >= 0 && isOpen())
        return true;
    m_lastError = EBADF;
    setErrorString(QStringLiteral("%1 %2: the port is not open").arg(what, m_portName));
    return false;
}

int PosixSerialPort::timeoutMs() const
{
    // The limits keep the sum below within even a 32-bit ulong. The default of 5 s and 0 ms gives
    // 5000; anything too large becomes INT_MAX, never a negative number, which poll() would take
    // as no limit.
    constexpr ulong kMaxSec = (INT_MAX - 999) / 1000;
    if (m_settings.timeoutSec > kMaxSec || m_settings.timeoutMillisec > INT_MAX - 999)
        return INT_MAX;
    const ulong ms = m_settings.timeoutSec * 1000 + m_settings.timeoutMillisec;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Refuses what a tty cannot do; applies the rest to the open port and keeps
// it in the record.
bool PosixSerialPort::applyLine(const PortSettings &line)
{
    const QString refused = refusal(line);
    if (!refused.isEmpty()) {
        failed(refused, EINVAL);
        return false;
    }
    if (fd_ >= 0) {
        // Starts from the device's present state, so that what makeRaw() does not touch stays as
        // it is.
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) {
            failed(QStringLiteral("cannot configure"), errno);
            return false;
        }
        makeRaw(&tio, line);
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
            failed(QStringLiteral("cannot configure"), errno);
            return false;
        }
    }
    // Reached only when nothing was refused, so after a failure the record still holds the earlier
    // settings.
    m_settings = line;
    return true;
}

// Applies edit to a copy of the record; keeps it when the port takes it.
template <typename Change>
void PosixSerialPort::change(Change edit)
{
    PortSettings line = m_settings;
    edit(line);
    // The setters return nothing: a refused change shows only in m_lastError and the error string.
    applyLine(line);
}

void PosixSerialPort::construct()
{
    PortSettings line;
    line.timeoutSec = kDefaultTimeoutSec;
    line.timeoutMillisec = 0;
    m_lastError = 0;
    applyLine(line);
}

void PosixSerialPort::setBaudRate(BaudRateType rate)
{
    change([rate](PortSettings &line) { line.baudRate = rate; });
}

void PosixSerialPort::setDataBits(DataBitsType bits)
{
    change([bits](PortSettings &line) { line.dataBits = bits; });
}

void PosixSerialPort::setParity(ParityType parity)
{
    change([parity](PortSettings &line) { line.parity = parity; });
}

void PosixSerialPort::setStopBits(StopBitsType bits)
{
    change([bits](PortSettings &line) { line.stopBits = bits; });
}

void PosixSerialPort::setFlowControl(FlowType flow)
{
    change([flow](PortSettings &line) { line.flowControl = flow; });
}

void PosixSerialPort::setTimeout(ulong sec, ulong millisec)
{
    // The timeout is no termios setting, so it skips applyLine(); the next write or flush that
    // computes its limit uses it.
    m_settings.timeoutSec = sec;
    m_settings.timeoutMillisec = millisec;
}

bool PosixSerialPort::openPort(const SerialSettings &settings)
{
    close();
    setPortName(QString::fromLocal8Bit(settings.device.c_str()));
    const PortSettings line = withLineOf(settings, m_settings);
    // Checked here because m_settings is assigned directly below; a refused line leaves the old
    // record in place.
    const QString refused = refusal(line);
    if (!refused.isEmpty())
        return openFailed(refused, EINVAL);
    m_settings = line;
    return open(ReadWrite);
}

bool PosixSerialPort::openPort(const QString &text)
{
    std::string error;
    const std::optional<SerialSettings> settings =
        parseSerialSettings(text.toLocal8Bit().toStdString(), &error);
    if (!settings) {
        // Closing comes first because QIODevice::close() resets the error string. A text that does
        // not parse thus still ends the earlier connection.
        close();
        m_lastError = EINVAL;
        setErrorString(QString::fromLocal8Bit(error.c_str()));
        return false;
    }
    return openPort(*settings);
}

SerialSettings PosixSerialPort::settings() const
{
    return {m_portName.toLocal8Bit().toStdString(), m_settings};
}

bool PosixSerialPort::open(OpenMode mode)
{
    close();
    // Only these two bits of mode count. Others, such as Text, which would translate line ends,
    // are masked off when the QIODevice is opened.
    const bool reads = mode.testFlag(ReadOnly), writes = mode.testFlag(WriteOnly);
    if (!reads && !writes)
        return openFailed(QStringLiteral("neither reading nor writing asked of"), EINVAL);
    if (m_portName.isEmpty())
        return openFailed(QStringLiteral("no device name for"), EINVAL);
    const int access = reads && writes ? O_RDWR : reads ? O_RDONLY : O_WRONLY;
    const QByteArray path = m_portName.toLocal8Bit();
    // O_NONBLOCK keeps open() from waiting for a carrier, and the read and write loops rely on it
    // for EAGAIN. O_NOCTTY keeps the tty from becoming the controlling terminal, and O_CLOEXEC
    // keeps it out of programs started later.
    fd_ = ::open(path.constData(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return openFailed(QStringLiteral("cannot open"), errno);
    termios tio{};
    // Fails for an ordinary file, which opens without complaint but has no line settings.
    if (::tcgetattr(fd_, &tio) != 0)
        return openFailed(QStringLiteral("not a serial device:"), errno);
    // Closed by hand, since openFailed() would overwrite the error applyLine() has just recorded.
    if (!applyLine(m_settings)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    m_lastError = 0;
    // QIODevice's own buffer holds only what ungetChar() puts back, so the
    // driver's count is the rest of the truth about what can be read.
    return QIODevice::open((mode & ReadWrite) | Unbuffered);
}

void PosixSerialPort::close()
{
    if (isOpen())
        QIODevice::close();
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close harmless: the number may by then belong to another open file.
    fd_ = -1;
}

void PosixSerialPort::flush()
{
    if (!needOpen(QStringLiteral("cannot flush")))
        return;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs());
    for (;;) {
        int queued = 0;
        // The queue is looked at before the clock, so a timeout of 0 still succeeds when nothing
        // is left to send.
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            failed(QStringLiteral("cannot flush"), errno);
            return;
        }
        if (queued == 0)
            return;
        if (Clock::now() >= end) {
            failed(QStringLiteral("%1 bytes stay unsent on").arg(queued), ETIMEDOUT);
            return;
        }
        ::usleep(1000);
    }
}

qint64 PosixSerialPort::waiting() const
{
    if (fd_ < 0 || !isOpen())
        return 0;
    int count = 0;
    // A const method cannot record the error, so -1 goes to the caller; bytesAvailable() then
    // takes errno from this call.
    if (::ioctl(fd_, FIONREAD, &count) != 0)
        return -1;
    // One byte put back and three in the driver count as 4.
    return QIODevice::bytesAvailable() + count;
}

qint64 PosixSerialPort::size() const { return waiting(); }

qint64 PosixSerialPort::bytesAvailable()
{
    const qint64 count = waiting();
    if (count < 0)
        failed(QStringLiteral("cannot count the bytes waiting on"), errno);
    return count;
}

void PosixSerialPort::ungetChar(char c)
{
    if (!isReadable()) {
        m_lastError = EBADF;
        setErrorString(QStringLiteral("cannot put a byte back on %1: the port is not open "
                                      "for reading").arg(m_portName));
        return;
    }
    QIODevice::ungetChar(c);
}

void PosixSerialPort::translateError(ulong error)
{
    // Sets the text only; m_lastError stays as it was.
    setErrorString(errnoText(static_cast<int>(error)));
}

void PosixSerialPort::setDtr(bool set)
{
    if (!needOpen(QStringLiteral("cannot set DTR on")))
        return;
    int bits = TIOCM_DTR;
    // These requests raise or drop just the bits given, so RTS keeps its state; setRts() likewise
    // leaves DTR alone.
    if (::ioctl(fd_, set ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        failed(set ? QStringLiteral("cannot raise DTR on") : QStringLiteral("cannot drop DTR on"),
               errno);
}

void PosixSerialPort::setRts(bool set)
{
    if (!needOpen(QStringLiteral("cannot set RTS on")))
        return;
    int bits = TIOCM_RTS;
    if (::ioctl(fd_, set ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        failed(set ? QStringLiteral("cannot raise RTS on") : QStringLiteral("cannot drop RTS on"),
               errno);
}

ulong PosixSerialPort::lineStatus()
{
    // A result of 0 means either that no listed line is up or that reading failed; only a failure
    // writes m_lastError.
    if (!needOpen(QStringLiteral("cannot read the modem lines of")))
        return 0;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
        failed(QStringLiteral("cannot read the modem lines of"), errno);
        return 0;
    }
    ulong status = 0;
    for (const ModemLine &line : kModemLines)
        if (lines & line.line)
            status |= line.status;
    return status;
}

qint64 PosixSerialPort::readData(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(maxSize));
        if (got >= 0)
            return got;
        // No data yet is no error: 0 tells the caller to try again later, and -1 is kept for real
        // failures.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR) {
            failed(QStringLiteral("cannot read"), errno);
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
            failed(QStringLiteral("cannot write"), errno);
            // Bytes already taken are reported even though an error is recorded. If the driver
            // takes 60 of 100 bytes and then stalls, the result is 60, with ETIMEDOUT in
            // m_lastError.
            return done > 0 ? done : -1;
        }
        pollfd room{fd_, POLLOUT, 0};
        // The limit applies to each stall, not to the whole write, since any progress starts it
        // anew. Only 0 is a timeout; after any other result the next write() finds out whether
        // there is room or an error.
        if (::poll(&room, 1, timeoutMs()) == 0) {
            m_lastError = ETIMEDOUT;
            setErrorString(QStringLiteral("%1 takes no bytes").arg(m_portName));
            return done > 0 ? done : -1;
        }
    }
    return done;
}

} // namespace mfhost
