/*
 * The serial-port classes that MacroFunction's serial exports drive, laid
 * out as qextserialport release 1.1 lays them out.
 *
 * A host passes comByteAvailable, sendToCom, getFromCom and comClear
 * pointers to its own port objects. comByteAvailable reaches the non-const
 * bytesAvailable() through the object's table of virtual functions, at the
 * slot 1.1's QextSerialBase gives it: the sixteenth function QextSerialBase
 * adds after QIODevice's own. Hence:
 *
 * - A host built with qextserialport 1.1's own port classes (QextSerialPort
 *   on Win_QextSerialPort or Posix_QextSerialPort) passes its objects as
 *   they are, provided both sides use the same Qt major version (QIODevice's
 *   own virtual functions come first and differ between Qt 4, 5 and 6).
 * - A host on another release, or with port classes of its own, must check
 *   that its QextSerialBase declares exactly the virtual functions below, in
 *   this order, with these parameter and result types and this constness;
 *   or derive its port from the classes here. Any function added, dropped
 *   or moved ahead of bytesAvailable() moves its slot, and the library then
 *   calls some other function of the port.
 *
 * The library uses these operations of a port and nothing else:
 *   bytesAvailable() (the non-const one, below)           comByteAvailable
 *   QIODevice::write(const char *, qint64), once per call   sendToCom
 *   QIODevice::read(char *, qint64) with at most 65535      getFromCom
 *   QIODevice::read(char *, qint64) until it gives 0 or -1  comClear
 * and, to leave a port that is not open alone (Qt would print a warning),
 * QIODevice::isWritable() and isReadable(). readData() should not block:
 * getFromCom and comClear take what the port delivers now. The port must be alive and not
 * used by another thread for the length of each call: the library takes no
 * lock, the host serialises use of one port.
 *
 * Both classes are defined here in full and carry no Q_OBJECT: the library
 * defines no symbol for them and every host compiles its own copy. The
 * header compiles as C++98 too (for Qt 4 hosts of older compilers) and
 * declares the same layout in every language version.
 */
#ifndef QEXTSERIALPORT_H
#define QEXTSERIALPORT_H

#include <QIODevice>
#include <QString>

/* The overrides of QIODevice are marked, and a null parent is nullptr,
 * where the language has them. */
#if __cplusplus >= 201103L
#  define QEXT_OVERRIDE override
#  define QEXT_NULL nullptr
#else
#  define QEXT_OVERRIDE
#  define QEXT_NULL 0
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

/* Bits of lineStatus(): the modem lines as the port sees them. Before C++11
 * an enumeration has no fixed type: there they are ints. */
#if __cplusplus >= 201103L
enum LineStatusBit : ulong {
#else
enum LineStatusBit {
#endif
    LS_CTS = 0x01,
    LS_DSR = 0x02,
    LS_DCD = 0x04,
    LS_RI = 0x08,
    LS_RTS = 0x10,
    LS_DTR = 0x20
};

/* A port's line settings as the setters below record them. */
struct PortSettings {
    PortSettings()
        : baudRate(BAUD9600), dataBits(DATA_8), parity(PAR_NONE), stopBits(STOP_1),
          flowControl(FLOW_OFF), timeoutSec(0), timeoutMillisec(500)
    {
    }
    BaudRateType baudRate;
    DataBitsType dataBits;
    ParityType parity;
    StopBitsType stopBits;
    FlowType flowControl;
    ulong timeoutSec;
    ulong timeoutMillisec;
};

/*
 * The base of every port. The order of the virtual functions is the
 * contract: do not add, drop, reorder or re-sign any of them. The platform
 * class implements the pure ones, changes the line settings through the
 * setters (recording them in m_settings), and sets m_lastError and
 * errorString() when something fails; the functions with bodies here
 * only keep or report that record.
 */
class QextSerialBase : public QIODevice {
public:
    explicit QextSerialBase(QObject *parent = QEXT_NULL) : QIODevice(parent), m_lastError(0) {}
    explicit QextSerialBase(const QString &name, QObject *parent = QEXT_NULL)
        : QIODevice(parent), m_portName(name), m_lastError(0)
    {
    }
    virtual ~QextSerialBase() QEXT_OVERRIDE {}

    /* Puts the settings record back to its defaults and clears the last
     * error; the name and the open state stay. */
    virtual void construct()
    {
        m_settings = PortSettings();
        m_lastError = 0;
    }
    /* The device the next open() uses: "/dev/ttyUSB0", "COM3", ... */
    virtual void setPortName(const QString &name) { m_portName = name; }
    virtual QString portName() const { return m_portName; }
    virtual void setBaudRate(BaudRateType rate) = 0;
    virtual BaudRateType baudRate() const { return m_settings.baudRate; }
    virtual void setDataBits(DataBitsType bits) = 0;
    virtual DataBitsType dataBits() const { return m_settings.dataBits; }
    virtual void setParity(ParityType parity) = 0;
    virtual ParityType parity() const { return m_settings.parity; }
    virtual void setStopBits(StopBitsType bits) = 0;
    virtual StopBitsType stopBits() const { return m_settings.stopBits; }
    virtual void setFlowControl(FlowType flow) = 0;
    virtual FlowType flowControl() const { return m_settings.flowControl; }
    virtual void setTimeout(ulong sec, ulong millisec) = 0;

    virtual bool open(OpenMode mode) QEXT_OVERRIDE = 0;
    virtual bool isSequential() const QEXT_OVERRIDE { return true; }
    virtual void close() QEXT_OVERRIDE = 0;
    virtual void flush() = 0;
    /* The bytes waiting, as the driver counts them. */
    virtual qint64 size() const QEXT_OVERRIDE = 0;

    /*
     * The bytes that can be read from the port now, as the driver counts
     * them: 0 for a port that is not open, and a value whose low 32 bits are
     * all set (-1 will do) when the port cannot tell.
     *
     * This is a different virtual function from
     * QIODevice::bytesAvailable() const, which counts only the bytes already
     * buffered inside the QIODevice object. Overload resolution tells them
     * apart by the constness of the object:
     *   port->bytesAvailable()       on a non-const QextSerialBase or
     *                                QextSerialPort: this function
     *   cport->bytesAvailable()      on a const one: QIODevice's
     * A host class that overrides this function hides QIODevice's for name
     * lookup in its own scope: through a pointer to the host class, reach
     * QIODevice's with static_cast<const QIODevice &>(*port).bytesAvailable()
     * (or add "using QIODevice::bytesAvailable;" to the host class).
     */
    using QIODevice::bytesAvailable;
    virtual qint64 bytesAvailable() = 0;

    virtual bool atEnd() const QEXT_OVERRIDE { return size() == 0; }
    virtual void ungetChar(char c) = 0;
    using QIODevice::readLine;
    virtual qint64 readLine(char *data, qint64 maxSize)
    {
        return QIODevice::readLine(data, maxSize);
    }
    /* The platform's code for the last failure (0 for none). */
    virtual ulong lastError() const { return m_lastError; }
    /* Sets errorString() to the text of a platform error code. */
    virtual void translateError(ulong error) = 0;
    virtual void setDtr(bool set = true) = 0;
    virtual void setRts(bool set = true) = 0;
    /* The LS_ bits of the lines that are set. */
    virtual ulong lineStatus() = 0;

protected:
    virtual qint64 readData(char *data, qint64 maxSize) QEXT_OVERRIDE = 0;
    virtual qint64 writeData(const char *data, qint64 maxSize) QEXT_OVERRIDE = 0;

    QString m_portName;
    PortSettings m_settings;
    ulong m_lastError;
};

/* What a host creates and passes: adds no virtual function of its own. */
class QextSerialPort : public QextSerialBase {
public:
    explicit QextSerialPort(QObject *parent = QEXT_NULL) : QextSerialBase(parent) {}
    explicit QextSerialPort(const QString &name, QObject *parent = QEXT_NULL)
        : QextSerialBase(name, parent)
    {
    }
    virtual ~QextSerialPort() QEXT_OVERRIDE {}
};

#undef QEXT_OVERRIDE
#undef QEXT_NULL

#endif /* QEXTSERIALPORT_H */
