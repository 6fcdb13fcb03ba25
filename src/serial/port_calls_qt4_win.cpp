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

Convention conventionFor(QextSerialPort *port)
{
    const ImportedFunction called[] = {
        {"_ZN9QIODevice4readEPcx", reinterpret_cast<const void *>(mf_qt4_read)},
        {"_ZN9QIODevice5writeEPKcx", reinterpret_cast<const void *>(mf_qt4_write)},
        {"_ZNK9QIODevice10isReadableEv", reinterpret_cast<const void *>(mf_qt4_is_readable)},
        {"_ZNK9QIODevice10isWritableEv", reinterpret_cast<const void *>(mf_qt4_is_writable)},
    };
    return portConventions(reinterpret_cast<const void *>(bytesAvailableSlot(port)), called);
}

// One pointer type per convention and signature. GCC takes two calls whose
// pointer types differ in their convention alone for the same call and
// merges them: each call is made in a function of its own, kept whole
// (noipa), whose parameter carries the type. Templates would not do either:
// GCC drops the attribute from a template argument.
typedef int64_t(__attribute__((thiscall)) *ThiscallCount)(void *);
typedef int64_t(__attribute__((cdecl)) *StackCount)(void *);
typedef bool(__attribute__((thiscall)) *ThiscallTest)(void *);
typedef bool(__attribute__((cdecl)) *StackTest)(void *);
typedef int64_t(__attribute__((thiscall)) *ThiscallRead)(void *, char *, int64_t);
typedef int64_t(__attribute__((cdecl)) *StackRead)(void *, char *, int64_t);
typedef int64_t(__attribute__((thiscall)) *ThiscallWrite)(void *, const char *, int64_t);
typedef int64_t(__attribute__((cdecl)) *StackWrite)(void *, const char *, int64_t);

#define MF_PORT_CALL __attribute__((noipa))

MF_PORT_CALL int64_t count(ThiscallCount f, void *self) { return f(self); }
MF_PORT_CALL int64_t count(StackCount f, void *self) { return f(self); }
MF_PORT_CALL bool test(ThiscallTest f, void *self) { return f(self); }
MF_PORT_CALL bool test(StackTest f, void *self) { return f(self); }
MF_PORT_CALL int64_t read(ThiscallRead f, void *self, char *data, int64_t maxSize)
{
    return f(self, data, maxSize);
}
MF_PORT_CALL int64_t read(StackRead f, void *self, char *data, int64_t maxSize)
{
    return f(self, data, maxSize);
}
MF_PORT_CALL int64_t write(ThiscallWrite f, void *self, const char *data, int64_t size)
{
    return f(self, data, size);
}
MF_PORT_CALL int64_t write(StackWrite f, void *self, const char *data, int64_t size)
{
    return f(self, data, size);
}

bool thiscall(QextSerialPort *port)
{
    return conventionFor(port) == Convention::Gcc47AndLater;
}

bool test(Function function, QextSerialPort *port)
{
    if (thiscall(port))
        return test(reinterpret_cast<ThiscallTest>(function), port);
    return test(reinterpret_cast<StackTest>(function), port);
}

} // namespace

bool portCanBeCalled(QextSerialPort *port)
{
    return conventionFor(port) != Convention::CannotTell;
}

int64_t portBytesAvailable(QextSerialPort *port)
{
    const Function slot = bytesAvailableSlot(port);
    if (thiscall(port))
        return count(reinterpret_cast<ThiscallCount>(slot), port);
    return count(reinterpret_cast<StackCount>(slot), port);
}

bool portIsReadable(QextSerialPort *port)
{
    return test(mf_qt4_is_readable, port);
}

bool portIsWritable(QextSerialPort *port)
{
    return test(mf_qt4_is_writable, port);
}

int64_t portRead(QextSerialPort *port, char *data, int64_t maxSize)
{
    if (thiscall(port))
        return read(reinterpret_cast<ThiscallRead>(mf_qt4_read), port, data, maxSize);
    return read(reinterpret_cast<StackRead>(mf_qt4_read), port, data, maxSize);
}

int64_t portWrite(QextSerialPort *port, const char *data, int64_t size)
{
    if (thiscall(port))
        return write(reinterpret_cast<ThiscallWrite>(mf_qt4_write), port, data, size);
    return write(reinterpret_cast<StackWrite>(mf_qt4_write), port, data, size);
}

} // namespace mf::serial
