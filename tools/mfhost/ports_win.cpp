#include "errors.h"
#include "host_platform.h"
#include "transcript.h"
#include "win_serial_port.h"

namespace mfhost {

const char *const kPortExample = "COM1,9600,8N1";

std::unique_ptr<QextSerialPort> openSerialPort(int index, const std::string &text)
{
    auto port = std::make_unique<WinSerialPort>();
    if (!port->openPort(QString::fromStdString(text)))
        throw StartError(strf("port %d: %s", index, port->errorString().toStdString().c_str()));
    return port;
}

} // namespace mfhost
