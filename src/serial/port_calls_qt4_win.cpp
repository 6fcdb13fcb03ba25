// The calls on a host's port where its Qt 4 may have either MinGW C++
// convention. Each goes through a pointer, to QtCore4.dll's function as the
// import resolved it or to the port's slot in its table of virtual
// functions, typed thiscall or cdecl as the host's Qt was found to be; no
// inline function of Qt's is compiled here, and nothing returns an aggregate.
#include "serial/host_conventions_win.h"
#include "serial/port_calls.h"

#include "QextSerialPort.h"

#include <cstddef>
#include <cstring>

namespace {

using Function = void (*)();

} // namespace

// QtCore4.dll's entries in this image's import table.
extern "C" {
extern const Function mf_qt4_read __asm__("__imp___ZN9QIODevice4readEPcx");
extern const Function mf_qt4_write __asm__("__imp___ZN9QIODevice5writeEPKcx");
extern const Function mf_qt4_is_readable __asm__("__imp___ZNK9QIODevice10isReadableEv");
extern const Function mf_qt4_is_writable __asm__("__imp___ZNK9QIODevice10isWritableEv");
}

namespace mf::serial {

namespace {

// The slot of the non-const bytesAvailable() in the table of virtual
// functions: a pointer to a virtual member holds its byte offset plus one.
Function bytesAvailableSlot(QextSerialPort *port)
{
    qint64 (QextSerialBase::*member)() = &QextSerialBase::bytesAvailable;
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw{};
    static_assert(sizeof raw == sizeof member);
    std::memcpy(&raw, &member, sizeof raw);
    const Function *table = *reinterpret_cast<Function *const *>(port);
    return table[(raw.ptr - 1) / sizeof(Function)];
}

HostConventions decided(QextSerialPort *port)
{
    const ImportedFunction called[] = {
        {"_ZN9QIODevice4readEPcx", reinterpret_cast<const void *>(mf_qt4_read)},
        {"_ZN9QIODevice5writeEPKcx", reinterpret_cast<const void *>(mf_qt4_write)},
        {"_ZNK9QIODevice10isReadableEv", reinterpret_cast<const void *>(mf_qt4_is_readable)},
        {"_ZNK9QIODevice10isWritableEv", reinterpret_cast<const void *>(mf_qt4_is_writable)},
    };
    return hostConventions(reinterpret_cast<const void *>(bytesAvailableSlot(port)), called);
}

// Calls a member function through its address with the host's convention.
template <typename R, typename... Args>
R call(Function function, QextSerialPort *port, Args... args)
{
    if (decided(port) == HostConventions::Thiscall)
        return reinterpret_cast<R(__attribute__((thiscall)) *)(void *, Args...)>(function)(
            port, args...);
    return reinterpret_cast<R(__attribute__((cdecl)) *)(void *, Args...)>(function)(port,
                                                                                    args...);
}

} // namespace

bool portCanBeCalled(QextSerialPort *port)
{
    const HostConventions conventions = decided(port);
    return conventions == HostConventions::Thiscall || conventions == HostConventions::ThisOnStack;
}

int64_t portBytesAvailable(QextSerialPort *port)
{
    return call<int64_t>(bytesAvailableSlot(port), port);
}

bool portIsReadable(QextSerialPort *port)
{
    return call<bool>(mf_qt4_is_readable, port);
}

bool portIsWritable(QextSerialPort *port)
{
    return call<bool>(mf_qt4_is_writable, port);
}

int64_t portRead(QextSerialPort *port, char *data, int64_t maxSize)
{
    return call<int64_t>(mf_qt4_read, port, data, maxSize);
}

int64_t portWrite(QextSerialPort *port, const char *data, int64_t size)
{
    return call<int64_t>(mf_qt4_write, port, data, size);
}

} // namespace mf::serial
