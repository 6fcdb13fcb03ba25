// A stand-in for the library that forwards every export of the list to the
// real one (MF_REAL_LIBRARY) and, as MF_FAULT says, gets one thing wrong:
//   time    GetTime shows the first transition of 2010 one second late
//   serial  getFromCom loses the byte at offset 500 of what it delivers
//   tcp     the first writeEthernet of more than 1000 bytes loses its byte 1000
// Each export is a jump through a slot of its own, so no signature is
// written here; the three that can go wrong call the real ones through the
// header's MF_<name>_FN types.
#include "MacroFunction.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

extern "C" {
#define MF_EXPORT_FUNCTION(ordinal, name) __attribute__((visibility("hidden"))) void *mf_slot_##name;
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) \
    __attribute__((visibility("hidden"))) void *mf_slot_##entry;
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
}

#define MF_TRAMPOLINE(symbol, slot)                                                          \
    asm(".pushsection .text\n.globl " symbol "\n.type " symbol ", @function\n" symbol ":\n" \
        "\tjmp *" slot "(%rip)\n.size " symbol ", .-" symbol "\n.popsection\n");
#define MF_EXPORT_FUNCTION(ordinal, name) MF_TRAMPOLINE(#name, "mf_slot_" #name)
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_TRAMPOLINE(symbol, "mf_slot_" #entry)
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR

namespace {

MF_GetTime_FN realGetTime;
MF_getFromCom_FN realGetFromCom;
MF_writeEthernet_FN realWriteEthernet;

bool firstChangeOf2010(uint32_t stamp)
{
    const std::time_t now = stamp, before = now - 1;
    std::tm a{}, b{};
    localtime_r(&now, &a);
    localtime_r(&before, &b);
    return a.tm_year == 110 && a.tm_mon < 6 && a.tm_gmtoff != b.tm_gmtoff;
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

__attribute__((constructor)) void forward()
{
    void *real = dlopen(MF_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!real) {
        std::fprintf(stderr, "fault library: %s\n", dlerror());
        std::abort();
    }
#define MF_EXPORT_FUNCTION(ordinal, name) mf_slot_##name = dlsym(real, #name);
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) mf_slot_##entry = dlsym(real, symbol);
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
