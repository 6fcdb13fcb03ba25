/*
 * Drives a tty through termios and modem-control ioctls behind the QextSerialPort interface.
 * Settings arrive as text, as a SerialSettings or through single setters; they end up in
 * m_settings, and applyLine() is the step that checks them and writes them to an open descriptor.
 * open() needs the port name and m_settings in place, configures the descriptor and opens the
 * QIODevice last, so the device counts as open once it is usable. The descriptor is non-blocking:
 * reads return at once, while writeData() and flush() do their own waiting, bounded by
 * timeoutMs(). Failures leave an errno in m_lastError and a sentence in the error string.
 */
#include "posix_serial_port.h"

#include <QStringList>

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

struct BaudRate {
    BaudRateType type;
    qint32 baud;
    std::optional<speed_t> code; // none: termios has no such rate
};

// Rates without a termios code stay in the table so that refusal() can name the number, such as
// 14400, instead of a bare enumerator value.
constexpr BaudRate kBaudRates[] = {
    {BAUD50, 50, B50},           {BAUD75, 75, B75},
    {BAUD110, 110, B110},        {BAUD134, 134, B134},
    {BAUD150, 150, B150},        {BAUD200, 200, B200},
    {BAUD300, 300, B300},        {BAUD600, 600, B600},
    {BAUD1200, 1200, B1200},     {BAUD1800, 1800, B1800},
    {BAUD2400, 2400, B2400},     {BAUD4800, 4800, B4800},
    {BAUD9600, 9600, B9600},     {BAUD14400, 14400, std::nullopt},
    {BAUD19200, 19200, B19200},  {BAUD38400, 38400, B38400},
    {BAUD56000, 56000, std::nullopt}, {BAUD57600, 57600, B57600},
    {BAUD76800, 76800, std::nullopt}, {BAUD115200, 115200, B115200},
    {BAUD128000, 128000, std::nullopt}, {BAUD256000, 256000, std::nullopt},
};

// nullptr for a value that is no enumerator.
const BaudRate *rateOf(BaudRateType type)
{
    for (const BaudRate &rate : kBaudRates)
        if (rate.type == type)
            return &rate;
    return nullptr;
}

// Skips rates without a termios code, so 14400 is refused here while text is parsed;
// setBaudRate(BAUD14400) gets past this point and is stopped by refusal().
std::optional<BaudRateType> rateFor(qint32 baud)
{
    for (const BaudRate &rate : kBaudRates)
        if (rate.baud == baud && rate.code)
            return rate.type;
    return std::nullopt;
}

struct ParityName {
    Parity letter;
    ParityType type;
};

// Searched in both directions: letter to type when opening, type to letter in settings().
// parseFrame() relies on each Parity value being its own letter.
constexpr ParityName kParities[] = {
    {Parity::None, PAR_NONE}, {Parity::Odd, PAR_ODD},     {Parity::Even, PAR_EVEN},
    {Parity::Mark, PAR_MARK}, {Parity::Space, PAR_SPACE},
};

// Mark and space parity are the parity bit held at 1 or 0, which termios
// spells as sticky odd or even parity where the system has it.
#if defined(CMSPAR)
constexpr tcflag_t kStickyParity = CMSPAR;
#else
// With 0 the sticky-parity masks in makeRaw() do nothing, and refusal() reads the 0 as a sign to
// turn mark and space parity down.
constexpr tcflag_t kStickyParity = 0;
#endif

struct ModemLine {
    int line;
    ulong status;
};

// RTS and DTR are outputs of this side, the others are inputs; TIOCMGET reports both kinds in one
// word.
constexpr ModemLine kModemLines[] = {
    {TIOCM_CTS, LS_CTS}, {TIOCM_DSR, LS_DSR}, {TIOCM_CAR, LS_DCD},
    {TIOCM_RNG, LS_RI},  {TIOCM_RTS, LS_RTS}, {TIOCM_DTR, LS_DTR},
};

// The timeout a fresh port has: a driver that takes no byte for this long
// is taken as stuck.
constexpr ulong kDefaultTimeoutSec = 5;

// "7e2" gives 7 data bits, even parity and 2 stop bits. An unknown parity letter is found after
// the other fields may be written, so on false the caller must discard *settings.
bool parseFrame(const QString &frame, SerialSettings *settings)
{
    // The length has to be checked before the three characters are indexed.
    if (frame.size() != 3)
        return false;
    const QChar bits = frame[0], parity = frame[1].toUpper(), stop = frame[2];
    if (bits < QLatin1Char('5') || bits > QLatin1Char('8'))
        return false;
    if (stop != QLatin1Char('1') && stop != QLatin1Char('2'))
        return false;
    bool known = false;
    for (const ParityName &name : kParities)
        if (parity == QLatin1Char(static_cast<char>(name.letter))) {
            settings->parity = name.letter;
            known = true;
        }
    settings->dataBits = bits.digitValue();
    settings->stopBits = stop.digitValue();
    return known;
}

// Returning nullopt from here lets the parser report and leave in one statement; error may be
// null.
std::optional<SerialSettings> refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// Any value outside the four enumerators ends up as 8 bits, like DATA_8.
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
    // The table lookup comes first because makeRaw() dereferences both the entry and its code
    // without checking. The texts end where failed() adds the port name: "unsupported baud rate
    // 14400 for", then the device.
    const BaudRate *rate = rateOf(line.baudRate);
    if (!rate)
        return QStringLiteral("unsupported baud rate (BaudRateType %1) for").arg(line.baudRate);
    if (!rate->code)
        return QStringLiteral("unsupported baud rate %1 for").arg(rate->baud);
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
    tio->c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY);
    // The structure starts from the device's current state, so old bits must go before new ones
    // are set. Otherwise going from 2 stop bits to 1 would leave CSTOPB on, and the size bits of
    // two settings would mix.
    tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio->c_cflag &= ~kStickyParity;
    // CLOCAL makes the driver ignore the carrier line, so a device that does not raise it still
    // works; CREAD switches the receiver on.
    tio->c_cflag |= CLOCAL | CREAD | sizeFlag(line.dataBits);
    if (line.parity != PAR_NONE)
        tio->c_cflag |= PARENB;
    // With the sticky flag, PARODD selects the constant bit: mark is PARENB, PARODD and sticky,
    // space is PARENB and sticky without PARODD.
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
    // Zero minimum and zero timer make read() return 0 on an empty queue, which readData() treats
    // the same as EAGAIN.
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
    const speed_t speed = *rateOf(line.baudRate)->code; // refusal() has checked it
    ::cfsetispeed(tio, speed);
    ::cfsetospeed(tio, speed);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

// Splitting gives at least one part even for empty text, so parts[0] exists. An empty part is not
// a missing one: "DEV,,7E1" is refused, because the empty baud rate is no number.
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
        if (!ok || !rateFor(settings.baud))
            return refuse(error, QStringLiteral("unsupported baud rate '%1' in '%2'")
                                     .arg(parts[1].trimmed(), text));
    }
    if (parts.size() > 2 && !parseFrame(parts[2].trimmed(), &settings))
        return refuse(error, QStringLiteral("bad frame '%1' in '%2': expected data bits 5-8, "
                                            "parity N/E/O/M/S, stop bits 1/2, as in 8N1")
                                 .arg(parts[2].trimmed(), text));
    return settings;
}

// Defaults with the device DEV give "DEV,9600,8N1", which parseSerialSettings() reads back to the
// same values.
QString serialSettingsText(const SerialSettings &settings)
{
    return QStringLiteral("%1,%2,%3%4%5")
        .arg(settings.device)
        .arg(settings.baud)
        .arg(settings.dataBits)
        .arg(QChar::fromLatin1(static_cast<char>(settings.parity)))
        .arg(settings.stopBits);
}

PosixSerialPort::PosixSerialPort(QObject *parent) : QextSerialPort(parent)
{
    PosixSerialPort::construct();
}

PosixSerialPort::PosixSerialPort(const QString &device, QObject *parent)
    : QextSerialPort(device, parent)
{
    PosixSerialPort::construct();
}

// The base destructors can no longer reach this class's close(), so the descriptor has to be
// released here.
PosixSerialPort::~PosixSerialPort() { PosixSerialPort::close(); }

// what is the start of a sentence that the port name continues. Passing the three strings to one
// arg() call fills them in a single pass, so a percent sign in a name is not taken for a
// placeholder.
void PosixSerialPort::failed(const QString &what, int error)
{
    m_lastError = static_cast<ulong>(error);
    setErrorString(QStringLiteral("%1 %2: %3").arg(what, m_portName, errnoText(error)));
}

// Serves the stages before QIODevice::open(), so there is just the raw descriptor to give back,
// and none when ::open() itself failed.
bool PosixSerialPort::openFailed(const QString &what, int error)
{
    failed(what, error);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return false;
}

// Asks for both halves, the descriptor and the QIODevice state, since the descriptor exists for a
// while before open() finishes.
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
    constexpr ulong kMaxSec = (INT_MAX - 999) / 1000;
    // Bounding both parts first keeps the sum from wrapping even in a 32-bit ulong: at most
    // 2147482 * 1000 + 2147482648 = 4294964648. The result is never negative, which matters
    // because poll() takes a negative timeout as no limit.
    if (m_settings.timeoutSec > kMaxSec || m_settings.timeoutMillisec > INT_MAX - 999)
        return INT_MAX;
    const ulong ms = m_settings.timeoutSec * 1000 + m_settings.timeoutMillisec;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Takes a candidate and copies it to m_settings as the last step, so a refused setting leaves the
// record and the line description in agreement. With no descriptor it checks and records, and
// open() applies the record later.
bool PosixSerialPort::applyLine(const PortSettings &line)
{
    const QString refused = refusal(line);
    if (!refused.isEmpty()) {
        failed(refused, EINVAL);
        return false;
    }
    if (fd_ >= 0) {
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0) {
            failed(QStringLiteral("cannot configure"), errno);
            return false;
        }
        makeRaw(&tio, line);
        // TCSANOW changes the line at once, without waiting for queued output; call flush() first
        // if earlier bytes must leave with the old settings.
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
            failed(QStringLiteral("cannot configure"), errno);
            return false;
        }
    }
    m_settings = line;
    return true;
}

// Sets just the timeout itself; the rest is what a new PortSettings holds. The error is cleared
// before applyLine(), so a failure there remains visible.
void PosixSerialPort::construct()
{
    PortSettings line;
    line.timeoutSec = kDefaultTimeoutSec;
    line.timeoutMillisec = 0;
    m_lastError = 0;
    applyLine(line);
}

// Like the four setters after it, edits a copy and hands it to applyLine(). Writing to m_settings
// directly would keep a value the tty had refused.
void PosixSerialPort::setBaudRate(BaudRateType rate)
{
    PortSettings line = m_settings;
    line.baudRate = rate;
    applyLine(line);
}

void PosixSerialPort::setDataBits(DataBitsType bits)
{
    PortSettings line = m_settings;
    line.dataBits = bits;
    applyLine(line);
}

void PosixSerialPort::setParity(ParityType parity)
{
    PortSettings line = m_settings;
    line.parity = parity;
    applyLine(line);
}

void PosixSerialPort::setStopBits(StopBitsType bits)
{
    PortSettings line = m_settings;
    line.stopBits = bits;
    applyLine(line);
}

void PosixSerialPort::setFlowControl(FlowType flow)
{
    PortSettings line = m_settings;
    line.flowControl = flow;
    applyLine(line);
}

// Nothing goes to the device: the value is read by timeoutMs() at each wait, so it takes effect
// from the next one.
void PosixSerialPort::setTimeout(ulong sec, ulong millisec)
{
    m_settings.timeoutSec = sec;
    m_settings.timeoutMillisec = millisec;
}

bool PosixSerialPort::openPort(const SerialSettings &settings)
{
    close();
    // The name is set before the checks so that their error texts speak of the new device.
    setPortName(settings.device);
    PortSettings line = m_settings;
    const std::optional<BaudRateType> rate = rateFor(settings.baud);
    // A SerialSettings can be filled in by hand, so what the parser checks is checked again. These
    // refusals come before m_settings is touched.
    if (!rate)
        return openFailed(QStringLiteral("unsupported baud rate %1 for").arg(settings.baud), EINVAL);
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return openFailed(QStringLiteral("unsupported data bits %1 for").arg(settings.dataBits),
                          EINVAL);
    line.baudRate = *rate;
    // Counts from DATA_5, so 7 becomes DATA_5 + 2; the enumerators must stay consecutive.
    line.dataBits = static_cast<DataBitsType>(DATA_5 + (settings.dataBits - 5));
    for (const ParityName &name : kParities)
        if (name.letter == settings.parity)
            line.parity = name.type;
    line.stopBits = settings.stopBits == 2 ? STOP_2 : STOP_1;
    // Recorded without applyLine(), since open() passes the record through it; parity the system
    // lacks is refused there.
    m_settings = line;
    return open(ReadWrite);
}

bool PosixSerialPort::openPort(const QString &text)
{
    QString error;
    const std::optional<SerialSettings> settings = parseSerialSettings(text, &error);
    if (!settings) {
        // Closing comes before the error is set, because closing an open QIODevice clears its
        // error text.
        close();
        m_lastError = EINVAL;
        setErrorString(error);
        return false;
    }
    return openPort(*settings);
}

// Translates m_settings back with the same tables; a rate that is not in the table would read as
// 0.
SerialSettings PosixSerialPort::settings() const
{
    SerialSettings settings;
    settings.device = m_portName;
    const BaudRate *rate = rateOf(m_settings.baudRate);
    settings.baud = rate ? rate->baud : 0;
    settings.dataBits = 5 + (m_settings.dataBits - DATA_5);
    for (const ParityName &name : kParities)
        if (name.type == m_settings.parity)
            settings.parity = name.letter;
    settings.stopBits = m_settings.stopBits == STOP_2 ? 2 : 1;
    return settings;
}

bool PosixSerialPort::open(OpenMode mode)
{
    close();
    const bool reads = mode.testFlag(ReadOnly), writes = mode.testFlag(WriteOnly);
    if (!reads && !writes)
        return openFailed(QStringLiteral("neither reading nor writing asked of"), EINVAL);
    if (m_portName.isEmpty())
        return openFailed(QStringLiteral("no device name for"), EINVAL);
    const int access = reads && writes ? O_RDWR : reads ? O_RDONLY : O_WRONLY;
    const QByteArray path = m_portName.toLocal8Bit();
    // O_NOCTTY keeps the tty from becoming the process's controlling terminal, O_NONBLOCK keeps
    // the open from waiting for a carrier, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    fd_ = ::open(path.constData(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return openFailed(QStringLiteral("cannot open"), errno);
    termios tio{};
    // A probe: an ordinary file opens without trouble but has no termios settings, and fails here
    // with a text of its own.
    if (::tcgetattr(fd_, &tio) != 0)
        return openFailed(QStringLiteral("not a serial device:"), errno);
    // applyLine() has already recorded the precise cause, so the descriptor is closed by hand;
    // openFailed() would overwrite that text.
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

// Tests the two halves separately, because either may be open without the other. Resetting fd_
// makes a second call harmless; the old number may by then belong to another file.
void PosixSerialPort::close()
{
    if (isOpen())
        QIODevice::close();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PosixSerialPort::flush()
{
    if (!needOpen(QStringLiteral("cannot flush")))
        return;
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole flush, unlike writeData(), and the steady clock is not moved
    // by changes to the system time.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs());
    for (;;) {
        int queued = 0;
        // Polls the output queue once a millisecond; tcdrain() would wait with no limit. The queue
        // is looked at before the deadline, so a timeout of 0 still succeeds when nothing is
        // queued.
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

// Being const, it cannot record an error; it returns -1 with errno untouched, and bytesAvailable()
// must use errno straight away.
qint64 PosixSerialPort::waiting() const
{
    if (fd_ < 0 || !isOpen())
        return 0;
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0)
        return -1;
    // Three bytes in the driver and one put back make 4.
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

// Changes the text alone; m_lastError keeps its value.
void PosixSerialPort::translateError(ulong error)
{
    setErrorString(errnoText(static_cast<int>(error)));
}

void PosixSerialPort::setDtr(bool set)
{
    if (!needOpen(QStringLiteral("cannot set DTR on")))
        return;
    int bits = TIOCM_DTR;
    // These requests set or clear just the bits in the mask, so RTS keeps its state; setRts()
    // leaves DTR alone in the same way.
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

// 0 can also mean that no line is up; the failing paths differ in that they record an error.
ulong PosixSerialPort::lineStatus()
{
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

// Loops again just for EINTR, a signal that arrived before any byte was read.
qint64 PosixSerialPort::readData(char *data, qint64 maxSize)
{
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(maxSize));
        if (got >= 0)
            return got;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR) {
            failed(QStringLiteral("cannot read"), errno);
            return -1;
        }
    }
}

// Of 10 bytes with 4 taken before a failure or timeout, it returns 4; -1 means that none was
// taken. The error is recorded in both cases.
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
            return done > 0 ? done : -1;
        }
        // Reached when the driver has no room. Each wait gets the full timeout, so a slow line
        // that keeps moving does not run out of time. When poll() itself fails or reports a
        // hang-up, the loop goes on and the next write() shows the cause.
        pollfd room{fd_, POLLOUT, 0};
        if (::poll(&room, 1, timeoutMs()) == 0) {
            m_lastError = ETIMEDOUT;
            setErrorString(QStringLiteral("%1 takes no bytes").arg(m_portName));
            return done > 0 ? done : -1;
        }
    }
    return done;
}

} // namespace mfhost
