// mfcheck_port.dll: the COM ports of mfcheck's serial group, as a host of
// one C++ convention makes them. mfcheck.exe loads no Qt of its own; this
// DLL, built against a Qt 4.8 of that convention, imports QtCore4.dll by
// name and so binds to the host's, which the library loaded first. C entry
// points only: mfcheck.exe shares no C++ convention with it.
#include "serial_settings.h"
#include "win_serial_port.h"

#include <cstring>

extern "C" {

// A port opened with the settings text ("COM1,9600,8N1"), or null with the
// reason in error (size bytes, terminated).
__declspec(dllexport) QextSerialPort *mfcheck_open_port(const char *settings, char *error, int size)
{
    auto *port = new mfhost::WinSerialPort;
    if (port->openPort(QString::fromLatin1(settings)))
        return port;
    const QByteArray reason = port->errorString().toLocal8Bit();
    delete port;
    if (size > 0) {
        std::strncpy(error, reason.constData(), size_t(size) - 1);
        error[size - 1] = '\0';
    }
    return nullptr;
}

__declspec(dllexport) void mfcheck_close_port(QextSerialPort *port)
{
    delete port;
}

// The line's bits per second of a settings text; 0 when it has none.
__declspec(dllexport) int mfcheck_port_baud(const char *settings)
{
    const auto parsed = mfhost::parseSerialSettings(settings);
    return parsed ? int(mfhost::baudRateValue(parsed->line.baudRate)) : 0;
}
}
