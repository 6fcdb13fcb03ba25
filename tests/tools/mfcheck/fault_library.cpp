// A stand-in for the library that forwards every export of the list to the
// real one and, as MF_FAULT says, gets one thing wrong:
//   time    GetTime shows the first transition of 2010 one second late
//   serial  getFromCom loses the byte at offset 500 of what it delivers
//   tcp     the first writeEthernet of more than 1000 bytes loses its byte 1000
// The real library is MF_REAL_LIBRARY on Linux, the MacroFunction.dll beside
// this one on Windows. Each export is a jump through a slot of its own, so
// no signature and no calling convention (the DLL's constructors take this
// in a register) is written here; the three that can go wrong call the real
// ones through the header's MF_<name>_FN types.
#include "MacroFunction.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#define MF_HIDDEN
#else
#define MF_HIDDEN __attribute__((visibility("hidden")))
#endif

extern "C" {
#define MF_EXPORT_FUNCTION(ordinal, name) MF_HIDDEN void *mf_slot_##name;
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_HIDDEN void *mf_slot_##entry;
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
}

#if defined(__x86_64__) && defined(__ELF__)
#define MF_TRAMPOLINE(symbol, slot)                                                          \
    asm(".pushsection .text\n.globl " symbol "\n.type " symbol ", @function\n" symbol ":\n" \
        "\tjmp *" slot "(%rip)\n.size " symbol ", .-" symbol "\n.popsection\n");
#elif defined(__i386__) && defined(_WIN32)
// C names take a leading underscore on 32-bit Windows; the module-definition
// file exports them by their plain names and ordinals.
#define MF_TRAMPOLINE(symbol, slot) \
    asm(".text\n.globl _" symbol "\n_" symbol ":\n\tjmp *_" slot "\n");
#else
#error "no jump through a slot for this target"
#endif
#define MF_EXPORT_FUNCTION(ordinal, name) MF_TRAMPOLINE(#name, "mf_slot_" #name)
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_TRAMPOLINE(symbol, "mf_slot_" #entry)
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR

namespace {

MF_GetTime_FN realGetTime;
MF_getFromCom_FN realGetFromCom;
MF_writeEthernet_FN realWriteEthernet;

// Local time less UTC at stamp, as the real library shows it.
long long offsetAt(uint32_t stamp)
{
    int32_t y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    realGetTime(stamp, &y, &m, &d, &hh, &mm, &ss);
    // Days since 1970-01-01 of the proleptic Gregorian date.
    const long long yy = m <= 2 ? y - 1 : y;
    const long long era = (yy >= 0 ? yy : yy - 399) / 400;
    const long long yoe = yy - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss - static_cast<long long>(stamp);
}

bool firstChangeOf2010(uint32_t stamp)
{
    int32_t y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    realGetTime(stamp, &y, &m, &d, &hh, &mm, &ss);
    return y == 2010 && m <= 6 && offsetAt(stamp) != offsetAt(stamp - 1);
}

void MF_CALL lateGetTime(uint32_t stamp, int32_t *year, int32_t *month, int32_t *day,
                         int32_t *hour, int32_t *minute, int32_t *second)
{
    realGetTime(firstChangeOf2010(stamp) ? stamp - 1 : stamp, year, month, day, hour, minute,
                second);
}

long delivered = 0;

int32_t MF_CALL lossyGetFromCom(QextSerialPort *first, QextSerialPort *second, int32_t index,
                                uint8_t *destination)
{
    const int32_t n = realGetFromCom(first, second, index, destination);
    if (n <= 0)
        return n;
    const long start = delivered;
    delivered += n;
    if (start > 500 || delivered <= 500)
        return n;
    const long at = 500 - start;
    std::memmove(destination + at, destination + at + 1, size_t(n - at - 1));
    return n - 1;
}

bool written = false;

int32_t MF_CALL lossyWriteEthernet(const uint8_t *data, int32_t length)
{
    if (written || length <= 1000)
        return realWriteEthernet(data, length);
    written = true;
    std::vector<uint8_t> kept(data, data + length);
    kept.erase(kept.begin() + 1000);
    realWriteEthernet(kept.data(), length - 1);
    return length;
}

#ifdef _WIN32
void *openReal()
{
    HMODULE self = nullptr;
    char path[MAX_PATH] = {};
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const char *>(&openReal), &self) ||
        !GetModuleFileNameA(self, path, MAX_PATH))
        return nullptr;
    std::string real = path;
    real = real.substr(0, real.find_last_of("\\/") + 1) + "MacroFunction.dll";
    HMODULE module = LoadLibraryExA(real.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        std::fprintf(stderr, "fault library: cannot load %s (error %lu)\n", real.c_str(),
                     GetLastError());
    return reinterpret_cast<void *>(module);
}

void *symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void *openReal()
{
    void *real = dlopen(MF_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!real)
        std::fprintf(stderr, "fault library: %s\n", dlerror());
    return real;
}

void *symbol(void *library, const char *name) { return dlsym(library, name); }
#endif

__attribute__((constructor)) void forward()
{
    void *real = openReal();
    if (!real)
        std::abort();
#define MF_EXPORT_FUNCTION(ordinal, name) mf_slot_##name = symbol(real, #name);
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbolName, entry) mf_slot_##entry = symbol(real, symbolName);
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
    realGetTime = reinterpret_cast<MF_GetTime_FN>(mf_slot_GetTime);
    realGetFromCom = reinterpret_cast<MF_getFromCom_FN>(mf_slot_getFromCom);
    realWriteEthernet = reinterpret_cast<MF_writeEthernet_FN>(mf_slot_writeEthernet);
    const char *fault = std::getenv("MF_FAULT");
    const std::string_view which = fault ? fault : "";
    if (which == "time")
        mf_slot_GetTime = reinterpret_cast<void *>(lateGetTime);
    else if (which == "serial")
        mf_slot_getFromCom = reinterpret_cast<void *>(lossyGetFromCom);
    else if (which == "tcp")
        mf_slot_writeEthernet = reinterpret_cast<void *>(lossyWriteEthernet);
}

} // namespace
