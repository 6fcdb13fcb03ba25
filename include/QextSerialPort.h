/*
 * The serial-port classes that MacroFunction's serial exports drive.
 *
 * A host passes comByteAvailable, sendToCom, getFromCom and comClear
 * pointers to its own port objects. For the library to drive them, a port
 * object must be:
 *
 * - an object of a class derived from QextSerialPort, built against this
 *   very header (the library reaches bytesAvailable() through the object's
 *   virtual table, so both sides must agree on the class layout);
 * - a complete QIODevice: the host's class implements readData(),
 *   writeData() and isSequential() (true for a serial line), and opens,
 *   configures, closes and deletes the object itself;
 * - able to answer bytesAvailable() below;
 * - alive and not used by another thread for the length of each call: the
 *   library takes no lock, the host serialises use of one port.
 *
 * The library uses these operations of a port and nothing else:
 *   bytesAvailable()          (below)                       comByteAvailable
 *   QIODevice::write(const char *, qint64), once per call   sendToCom
 *   QIODevice::read(char *, qint64) with at most 65535      getFromCom
 *   QIODevice::readAll()                                    comClear
 * readData() should not block: getFromCom and comClear take what the port
 * delivers now, and comClear reads until readData() returns 0 or -1.
 *
 * Both classes are defined here in full and carry no Q_OBJECT: the library
 * defines no symbol for them and every host compiles its own copy.
 */
#ifndef QEXTSERIALPORT_H
#define QEXTSERIALPORT_H

#include <QIODevice>

class QextSerialBase : public QIODevice {
public:
    explicit QextSerialBase(QObject *parent = nullptr) : QIODevice(parent) {}
    ~QextSerialBase() override = default;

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
};

class QextSerialPort : public QextSerialBase {
public:
    explicit QextSerialPort(QObject *parent = nullptr) : QextSerialBase(parent) {}
    ~QextSerialPort() override = default;
};

#endif /* QEXTSERIALPORT_H */
