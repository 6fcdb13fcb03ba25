// Where the platform's Qt has one C++ convention: plain member calls.
#include "serial/port_calls.h"

#include "QextSerialPort.h"

namespace mf::serial {

bool portCanBeCalled(QextSerialPort *)
{
    return true;
}

int64_t portBytesAvailable(QextSerialPort *port)
{
    // The non-const virtual: the driver's count, not QIODevice's buffer.
    return static_cast<QextSerialBase *>(port)->bytesAvailable();
}

bool portIsReadable(QextSerialPort *port)
{
    return port->isReadable();
}

bool portIsWritable(QextSerialPort *port)
{
    return port->isWritable();
}

int64_t portRead(QextSerialPort *port, char *data, int64_t maxSize)
{
    return port->read(data, maxSize);
}

int64_t portWrite(QextSerialPort *port, const char *data, int64_t size)
{
    return port->write(data, size);
}

} // namespace mf::serial
