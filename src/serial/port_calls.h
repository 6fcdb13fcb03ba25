// Private to the library: every call the serial exports make on a host's
// port object, in the C++ conventions of the host's Qt. Nothing else in the
// library touches a port.
#ifndef MF_SERIAL_PORT_CALLS_H
#define MF_SERIAL_PORT_CALLS_H

#include <cstdint>

class QextSerialPort;

namespace mf::serial {

// Whether the port may be called at all: false when the host's conventions
// cannot be told, and then none of the calls below may be made on it.
bool portCanBeCalled(QextSerialPort *port);

// The port's non-const bytesAvailable(), through its table of virtual
// functions.
int64_t portBytesAvailable(QextSerialPort *port);
bool portIsReadable(QextSerialPort *port);
bool portIsWritable(QextSerialPort *port);
// QIODevice::read(char *, qint64) and QIODevice::write(const char *, qint64).
int64_t portRead(QextSerialPort *port, char *data, int64_t maxSize);
int64_t portWrite(QextSerialPort *port, const char *data, int64_t size);

} // namespace mf::serial

#endif
