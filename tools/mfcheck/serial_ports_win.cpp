/*
 * Opens COM ports through a separate DLL chosen by the convention the library decided. openPort
 * loads that DLL on first use and keeps its three functions in portDll, which PortCloser and
 * portBaud share. Until a load has succeeded, portBaud answers 0, so a port has to be opened
 * before its speed is asked for.
 */
#include "serial_ports.h"

#include <windows.h>

namespace mfcheck {
namespace {

using OpenFn = QextSerialPort *(*)(const char *, char *, int);
using CloseFn = void (*)(QextSerialPort *);
using BaudFn = int (*)(const char *);

struct PortDll {
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    BaudFn baud = nullptr;
};

// Either all three functions are set or none is; open alone therefore tells whether the DLL is
// loaded.
PortDll portDll;

template <typename Fn> Fn entry(HMODULE module, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The port DLL of a convention, beside mfcheck.exe.
const char *portDllName(mf::decoder::Convention convention)
{
    switch (convention) {
    case mf::decoder::Convention::Gcc47AndLater:
        return "mfcheck_port.dll";
    case mf::decoder::Convention::BeforeGcc47:
        return "mfcheck_port_before_gcc47.dll";
    case mf::decoder::Convention::CannotTell:
        break;
    }
    return nullptr;
}

bool loadPortDll(const LoadedLibrary &library, std::string *error)
{
    // The first DLL loaded stays for the rest of the process; a later call does not look at its
    // library's convention.
    if (portDll.open)
        return true;
    const char *name = library.hostConvention ? portDllName(*library.hostConvention) : nullptr;
    if (!name) {
        *error = "the library decided no conventions for the host's ports: its serial exports "
                 "call none";
        return false;
    }
    char self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, and is treated like a failure: path
    // becomes empty.
    std::string path(self, length > 0 && length < MAX_PATH ? length : 0);
    // Keeps the folder with its separator, so "C:\tools\mfcheck.exe" leads to
    // "C:\tools\mfcheck_port.dll". Without a separator, npos + 1 is 0 and the bare name remains.
    path = path.substr(0, path.find_last_of("\\/") + 1) + name;
    // With this flag the DLL's own imports are searched for from its folder rather than from that
    // of the executable.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) +
                 "), the ports of the conventions the library decided";
        return false;
    }
    portDll.open = entry<OpenFn>(module, "mfcheck_open_port");
    portDll.close = entry<CloseFn>(module, "mfcheck_close_port");
    portDll.baud = entry<BaudFn>(module, "mfcheck_port_baud");
    if (!portDll.open || !portDll.close || !portDll.baud) {
        // Clears the functions that were found, so that the next call does not take a partial set
        // for a loaded DLL.
        portDll = {};
        *error = path + " lacks the port functions";
        return false;
    }
    return true;
}

} // namespace

const char *const kPortExample = "COM1,9600,8N1";

// The settings are read by the port DLL when the group runs; here only
// their device.
bool validPortSettings(const std::string &settings, std::string *error)
{
    if (!settings.empty() && settings[0] != ',')
        return true;
    *error = "no device in '" + settings + "'";
    return false;
}

void PortCloser::operator()(QextSerialPort *port) const
{
    // The port was allocated inside the DLL, so it must be freed there, by the same runtime and
    // C++ convention.
    if (port && portDll.close)
        portDll.close(port);
}

Port openPort(const std::string &settings, const LoadedLibrary &library, std::string *error)
{
    if (!loadPortDll(library, error))
        return nullptr;
    char reason[512] = {};
    QextSerialPort *port = portDll.open(settings.c_str(), reason, int(sizeof reason));
    // A null port in the returned pointer is harmless, since unique_ptr does not call its closer
    // for null.
    if (!port)
        *error = reason;
    return Port(port);
}

int32_t portBaud(const std::string &settings)
{
    return portDll.baud ? portDll.baud(settings.c_str()) : 0;
}

} // namespace mfcheck
