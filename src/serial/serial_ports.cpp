#include "MacroFunction.h"
#include "frame/export_guard.h"
#include "serial/port_calls.h"

#include <cstdint>

namespace {

using namespace mf::serial;

constexpr int32_t kBadIndex = -1;
constexpr int32_t kMissingPort = -2;

// The most getFromCom stores in one call: the room its callers are told to
// give. What is left stays in the port for the next call.
constexpr int64_t kMaxDelivery = 65535;
// comClear's scratch room for each read of what it drops.
constexpr int64_t kClearChunk = 4096;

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
    // A port whose Qt's conventions cannot be told is never called: it
    // counts as missing.
    if (!port || !portCanBeCalled(port)) {
        *failure = kMissingPort;
        return nullptr;
    }
    return port;
}

} // namespace

extern "C" {

int32_t comByteAvailable(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex)
{
    int32_t failure = 0;
    QextSerialPort *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (!port)
        return failure;
    // A port that fails cannot tell.
    const int64_t count = mf::guarded(int64_t{-1}, [&] { return portBytesAvailable(port); });
    // Low 32 bits all set is the port's "cannot tell".
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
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
        if (portIsWritable(port))
            portWrite(port, reinterpret_cast<const char *>(data), length > 0 ? length : 0);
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
    const int64_t stored = mf::guarded(int64_t{-1}, [&] {
        return portIsReadable(port)
            ? portRead(port, reinterpret_cast<char *>(destination), kMaxDelivery)
            : int64_t{0};
    });
    return stored > 0 ? static_cast<int32_t>(stored) : 0;
}

void comClear(QextSerialPort *firstPort, QextSerialPort *secondPort, int32_t portIndex)
{
    int32_t failure = 0;
    QextSerialPort *port = selectPort(firstPort, secondPort, portIndex, &failure);
    if (!port)
        return;
    // Read and dropped until the port gives nothing (0) or fails (-1).
    mf::guarded([&] {
        if (!portIsReadable(port))
            return;
        char scratch[kClearChunk];
        while (portRead(port, scratch, kClearChunk) > 0) {
        }
    });
}

} // extern "C"
