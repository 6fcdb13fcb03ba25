#include "win_serial_port.h"
#include "serial_settings.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>

// DCB and COMSTAT hold bit-fields: built with GCC's bit-field layout (for
// hosts of MinGW before GCC 4.7) they must still be laid out as the system
// reads them.
static_assert(sizeof(DCB) == 28 && offsetof(DCB, XonLim) == 14, "DCB as Windows lays it out");
// waiting() takes the count of received bytes from cbInQue; at a wrong offset it would return some
// other number without any error.
static_assert(sizeof(COMSTAT) == 12 && offsetof(COMSTAT, cbInQue) == 4,
              "COMSTAT as Windows lays it out");

namespace mfhost {
namespace {

// The driver takes any number in DCB.BaudRate and refuses what it cannot
// do when the settings are applied; 0 for a value that is no enumerator.
DWORD baudOf(BaudRateType type) { return static_cast<DWORD>(baudRateValue(type)); }

// PAR_NONE takes the default branch; the setters and the parser keep other values out.
BYTE parityCode(ParityType parity)
{
    switch (parity) {
    case PAR_ODD: return ODDPARITY;
    case PAR_EVEN: return EVENPARITY;
    case PAR_MARK: return MARKPARITY;
    case PAR_SPACE: return SPACEPARITY;
    default: return NOPARITY;
    }
}

BYTE stopCode(StopBitsType bits)
{
    switch (bits) {
    case STOP_1_5: return ONE5STOPBITS;
    case STOP_2: return TWOSTOPBITS;
    default: return ONESTOPBIT;
    }
}

// What the driver's record cannot hold, as the start of an error text;
// empty when it can.
QString refusal(const PortSettings &line)
{
    if (baudOf(line.baudRate) == 0)
        return QString::fromLatin1("no such baud rate for");
    if (line.dataBits < DATA_5 || line.dataBits > DATA_8)
        return QString::fromLatin1("no such data bits for");
    if (line.parity < PAR_NONE || line.parity > PAR_SPACE)
        return QString::fromLatin1("no such parity for");
    if (line.stopBits < STOP_1 || line.stopBits > STOP_2)
        return QString::fromLatin1("no such stop bits for");
    if (line.flowControl < FLOW_OFF || line.flowControl > FLOW_XONXOFF)
        return QString::fromLatin1("no such flow control for");
    return QString();
}

// Raw bytes both ways: no error character, no NUL stripping, no abort on
// errors; the flow control asked for and nothing else.
void fillDcb(DCB *dcb, const PortSettings &line, bool dtr, bool rts)
{
    dcb->BaudRate = baudOf(line.baudRate);
    // DATA_7 lies two after DATA_5 and gives 5 + 2 = 7, so the enumerators must stay consecutive.
    dcb->ByteSize = static_cast<BYTE>(5 + (line.dataBits - DATA_5));
    dcb->Parity = parityCode(line.parity);
    dcb->StopBits = stopCode(line.stopBits);
    // Windows supports no other mode than binary, so this has to be TRUE.
    dcb->fBinary = TRUE;
    dcb->fParity = line.parity != PAR_NONE;
    dcb->fOutxDsrFlow = FALSE;
    dcb->fDsrSensitivity = FALSE;
    dcb->fErrorChar = FALSE;
    dcb->fNull = FALSE;
    // If this were on, a line error would stop all reading and writing until ClearCommError() was
    // called.
    dcb->fAbortOnError = FALSE;
    // The caller's DTR and RTS states go into each DCB; without them, a change of baud rate would
    // also move these lines.
    dcb->fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    const bool hardware = line.flowControl == FLOW_HARDWARE;
    dcb->fOutxCtsFlow = hardware;
    // Under hardware flow control the driver works RTS itself and rts is ignored; when flow
    // control is switched off again, the kept state returns.
    dcb->fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE
                                : (rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
    const bool software = line.flowControl == FLOW_XONXOFF;
    dcb->fOutX = software;
    dcb->fInX = software;
    // Filled in even when software flow control is off, because SetCommState() refuses a DCB whose
    // two characters are equal.
    dcb->XonChar = 0x11;
    dcb->XoffChar = 0x13;
}

// "COM12" needs the device namespace; "COM1" takes it too.
QString devicePath(const QString &name)
{
    // A name that already has the prefix passes unchanged; a second prefix would make it invalid.
    if (name.startsWith(QLatin1String("\\\\.\\")))
        return name;
    return QLatin1String("\\\\.\\") + name;
}

// Works because wchar_t is 16 bits wide on Windows. The pointer leads into text's own buffer, so
// the string must outlive its use; open() holds the path in a variable for that.
const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

constexpr ulong kDefaultTimeoutMs = 5000;

} // namespace

WinSerialPort::WinSerialPort(QObject *parent) : QextSerialPort(parent)
{
    WinSerialPort::construct();
}

WinSerialPort::WinSerialPort(const QString &device, QObject *parent)
    : QextSerialPort(device, parent)
{
    WinSerialPort::construct();
}

// The base destructors can no longer reach this class's close(), so the handle has to be released
// here.
WinSerialPort::~WinSerialPort() { WinSerialPort::close(); }

void WinSerialPort::failed(const QString &what, ulong error)
{
    // translateError() leaves the system's message in the error string, and the last statement
    // reads it back to wrap it with the action and the port name. The order of the three steps
    // matters.
    translateError(error);
    m_lastError = error;
    setErrorString(QString::fromLatin1("%1 %2: %3").arg(what, m_portName, errorString()));
}

bool WinSerialPort::openFailed(const QString &what, ulong error)
{
    // The QIODevice is not open yet at this stage, so the close() that follows releases the handle
    // and leaves the error text alone.
    failed(what, error);
    close();
    return false;
}

bool WinSerialPort::needOpen(const char *what)
{
    if (handle_)
        return true;
    failed(QString::fromLatin1(what), ERROR_INVALID_HANDLE);
    return false;
}

bool WinSerialPort::writeLine(const PortSettings &line)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb))
        return false;
    fillDcb(&dcb, line, dtr_, rts_);
    return SetCommState(handle_, &dcb) != 0;
}

// Reads return at once with what is there; a write may take the timeout.
bool WinSerialPort::applyTimeouts()
{
    const ulong ms = m_settings.timeoutSec * 1000 + m_settings.timeoutMillisec;
    COMMTIMEOUTS timeouts{};
    // MAXDWORD here, with the other two read members left 0, is the Windows setting for returning
    // at once with whatever has arrived.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // The per-byte multiplier stays 0, so this is the limit for one WriteFile() call of any
    // length: 2 s and 500 ms give 2500. A total of 0 means no limit to Windows.
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(std::min<ulong>(ms, MAXDWORD - 1));
    return SetCommTimeouts(handle_, &timeouts) != 0;
}

// Refuses what the driver's record cannot hold; applies the rest to the open
// port and keeps it in the record.
bool WinSerialPort::applyLine(const PortSettings &line)
{
    const QString refused = refusal(line);
    if (!refused.isEmpty()) {
        failed(refused, ERROR_INVALID_PARAMETER);
        return false;
    }
    if (handle_ && !writeLine(line)) {
        failed(QString::fromLatin1("cannot configure"), GetLastError());
        return false;
    }
    m_settings = line;
    return true;
}

// Applies edit to a copy of the record; keeps it when the port takes it.
template <typename Change>
void WinSerialPort::change(Change edit)
{
    PortSettings line = m_settings;
    edit(line);
    applyLine(line);
}

void WinSerialPort::construct()
{
    QextSerialPort::construct();
    m_settings.timeoutSec = 0;
    m_settings.timeoutMillisec = kDefaultTimeoutMs;
    if (handle_ && (!writeLine(m_settings) || !applyTimeouts()))
        failed(QString::fromLatin1("cannot configure"), GetLastError());
}

void WinSerialPort::setBaudRate(BaudRateType rate)
{
    change([rate](PortSettings &line) { line.baudRate = rate; });
}

void WinSerialPort::setDataBits(DataBitsType bits)
{
    change([bits](PortSettings &line) { line.dataBits = bits; });
}

void WinSerialPort::setParity(ParityType parity)
{
    change([parity](PortSettings &line) { line.parity = parity; });
}

void WinSerialPort::setStopBits(StopBitsType bits)
{
    change([bits](PortSettings &line) { line.stopBits = bits; });
}

void WinSerialPort::setFlowControl(FlowType flow)
{
    change([flow](PortSettings &line) { line.flowControl = flow; });
}

// Unlike change(), this records first: the new timeout stays in m_settings even when the driver
// refuses it, and the next open() tries it again.
void WinSerialPort::setTimeout(ulong sec, ulong millisec)
{
    m_settings.timeoutSec = sec;
    m_settings.timeoutMillisec = millisec;
    if (handle_ && !applyTimeouts())
        failed(QString::fromLatin1("cannot set the timeouts of"), GetLastError());
}

bool WinSerialPort::openPort(const QString &text)
{
    std::string error;
    const std::optional<SerialSettings> parsed =
        parseSerialSettings(text.toLocal8Bit().constData(), &error);
    if (!parsed) {
        close();
        setErrorString(QString::fromLocal8Bit(error.c_str()));
        m_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    setPortName(QString::fromLocal8Bit(parsed->device.c_str()));
    m_settings = withLineOf(*parsed, m_settings);
    return open(ReadWrite);
}

bool WinSerialPort::open(OpenMode mode)
{
    close();
    const OpenMode access = mode & ReadWrite;
    if (access == NotOpen)
        return openFailed(QString::fromLatin1("neither reading nor writing asked of"),
                          ERROR_INVALID_PARAMETER);
    if (m_portName.isEmpty())
        return openFailed(QString::fromLatin1("no device name for"), ERROR_INVALID_NAME);
    const DWORD rights = ((access & ReadOnly) ? GENERIC_READ : 0u) |
                         ((access & WriteOnly) ? GENERIC_WRITE : 0u);
    const QString path = devicePath(m_portName);
    HANDLE handle = CreateFileW(wide(path), rights, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return openFailed(QString::fromLatin1("cannot open"), GetLastError());
    handle_ = handle;
    if (!writeLine(m_settings) || !applyTimeouts())
        return openFailed(QString::fromLatin1("cannot configure"), GetLastError());
    m_lastError = 0;
    // QIODevice's own buffer stays empty, so the driver's count is the
    // whole truth about what can be read.
    return QIODevice::open(access | Unbuffered);
}

void WinSerialPort::close()
{
    if (isOpen())
        QIODevice::close();
    if (handle_)
        CloseHandle(handle_);
    // Null marks the port as closed for every later check and keeps a second close() from closing
    // the handle twice.
    handle_ = nullptr;
}

void WinSerialPort::flush()
{
    // needOpen() records its own error, so the text below is for a failed flush on an open port.
    if (needOpen("cannot flush") && !FlushFileBuffers(handle_))
        failed(QString::fromLatin1("cannot flush"), GetLastError());
}

qint64 WinSerialPort::waiting() const
{
    if (!handle_)
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    // The queue length comes from the same call that reports and resets line errors; the error
    // bits are not passed on.
    if (!ClearCommError(handle_, &errors, &status))
        return -1;
    return static_cast<qint64>(status.cbInQue);
}

qint64 WinSerialPort::size() const
{
    const qint64 count = waiting();
    // A failure stays -1 instead of being added to the bytes put back; 3 in the driver and 1 put
    // back make 4.
    return count < 0 ? count : count + QIODevice::bytesAvailable();
}

qint64 WinSerialPort::bytesAvailable()
{
    if (!isOpen())
        return 0;
    return size();
}

void WinSerialPort::ungetChar(char c)
{
    if (!isReadable())
        return failed(QString::fromLatin1("cannot put a byte back into"), ERROR_INVALID_HANDLE);
    QIODevice::ungetChar(c);
}

void WinSerialPort::translateError(ulong error)
{
    wchar_t *text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the odd cast and the
    // LocalFree() below. Inserts are ignored because some messages contain placeholders for which
    // there are no arguments here.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() removes so that the text fits into a
    // sentence. A code without a message becomes, say, "error 12345".
    QString message = length ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                             : QString::fromLatin1("error %1").arg(error);
    if (text)
        LocalFree(text);
    setErrorString(message);
}

void WinSerialPort::setDtr(bool set)
{
    if (!needOpen("cannot set DTR on"))
        return;
    if (!EscapeCommFunction(handle_, set ? SETDTR : CLRDTR))
        return failed(QString::fromLatin1("cannot set DTR on"), GetLastError());
    // Recorded after the driver has agreed, since fillDcb() repeats this state with each new DCB
    // and lineStatus() reports it.
    dtr_ = set;
}

void WinSerialPort::setRts(bool set)
{
    if (!needOpen("cannot set RTS on"))
        return;
    if (!EscapeCommFunction(handle_, set ? SETRTS : CLRRTS))
        return failed(QString::fromLatin1("cannot set RTS on"), GetLastError());
    rts_ = set;
}

ulong WinSerialPort::lineStatus()
{
    DWORD modem = 0;
    if (!needOpen("cannot read the modem lines of") || !GetCommModemStatus(handle_, &modem))
        return 0;
    ulong status = 0;
    // Windows reports just the input lines here; DTR and RTS below are the states last set through
    // this object.
    status |= (modem & MS_CTS_ON) ? LS_CTS : 0ul;
    status |= (modem & MS_DSR_ON) ? LS_DSR : 0ul;
    status |= (modem & MS_RLSD_ON) ? LS_DCD : 0ul;
    status |= (modem & MS_RING_ON) ? LS_RI : 0ul;
    status |= dtr_ ? LS_DTR : 0ul;
    status |= rts_ ? LS_RTS : 0ul;
    return status;
}

qint64 WinSerialPort::readData(char *data, qint64 maxSize)
{
    DWORD got = 0;
    // Limits the request before the cast to 32 bits; 4294967296 would otherwise become 0.
    const auto want = static_cast<DWORD>(std::min<qint64>(maxSize, LONG_MAX));
    if (!ReadFile(handle_, data, want, &got, nullptr)) {
        failed(QString::fromLatin1("cannot read"), GetLastError());
        return -1;
    }
    // 0 is a normal result: with the timeouts set in open(), an empty queue ends the call at once.
    return static_cast<qint64>(got);
}

// Returns the bytes taken even when a later step fails, and -1 if there were none; the error is
// recorded in both cases.
qint64 WinSerialPort::writeData(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        DWORD put = 0;
        const auto chunk = static_cast<DWORD>(std::min<qint64>(size - done, LONG_MAX));
        if (!WriteFile(handle_, data + done, chunk, &put, nullptr)) {
            failed(QString::fromLatin1("cannot write"), GetLastError());
            return done > 0 ? done : -1;
        }
        // A write that times out still counts as a success for WriteFile(), so the missing
        // progress is the sign and the error code is supplied by hand. After a partial write, say
        // 40 of 100, the loop offers the other 60 with a fresh timeout.
        if (put == 0) {
            failed(QString::fromLatin1("no byte taken within the timeout by"), ERROR_TIMEOUT);
            return done > 0 ? done : -1;
        }
        done += put;
    }
    return done;
}

} // namespace mfhost
