#include "MacroFunction.h"
#include "QextSerialPort.h"
#include "frame/export_guard.h"

namespace {

constexpr int32_t kBadIndex = -1;
constexpr int32_t kMissingPort = -2;

// The most getFromCom stores in one call: the room its callers are told to
// give. What is left stays in the port for the next call.
constexpr qint64 kMaxDelivery = 65535;

// The index is judged before the pointer it picks; the other pointer is
// never read, so it may be null or stale.
QextSerialPort *selectPort(QextSerialPort *first, QextSerialPort *second, int32_t index,
                           int32_t *failure)
{
    if (index != 0 && index != 1) {
        *failure = kBadIndex;
        return nullptr;
    }
    QextSerialPort *port = index == 0 ? first : second;
    if (!port)
        *failure = kMissingPort;
    return port;
}

} // namespace

extern "C" {

int32_t comByteAvailable(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex)
{
    int32_t failure = 0;
    QextSerialBase *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (!port)
        return failure;
    // The non-const virtual: the driver's count, not QIODevice's buffer. A
    // port that fails cannot tell.
    const qint64 count = mf::guarded(qint64{-1}, [&] { return port->bytesAvailable(); });
    // Low 32 bits all set is the port's "cannot tell".
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<quint64>(count)));
    return low == -1 ? 0 : low;
}

int32_t sendToCom(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex,
                  const uint8_t *data, int32_t length)
{
    int32_t failure = 0;
    QextSerialPort *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (!port)
        return 0;
    // One write, also of nothing; what the port took is its own business.
    // A port not open for writing would take nothing and make Qt print a
    // warning: it is left alone.
    mf::guarded([&] {
        if (port->isWritable())
            port->write(reinterpret_cast<const char *>(data), length > 0 ? length : 0);
    });
    return 1;
}

int32_t getFromCom(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex,
                   uint8_t *destination)
{
    int32_t failure = 0;
    QextSerialPort *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (!port)
        return failure;
    // A port not open for reading has nothing to give, and Qt would print
    // a warning. Otherwise straight into the caller's room, never more than
    // it was told to give; a port that fails gives -1, stored as nothing.
    const qint64 stored = mf::guarded(qint64{-1}, [&] {
        return port->isReadable() ? port->read(reinterpret_cast<char *>(destination), kMaxDelivery)
                                  : qint64{0};
    });
    return stored > 0 ? static_cast<int32_t>(stored) : 0;
}

void comClear(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex)
{
    int32_t failure = 0;
    QextSerialPort *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (port)
        mf::guarded([&] {
            if (port->isReadable())
                (void)port->readAll();
        });
}

} // extern "C"
