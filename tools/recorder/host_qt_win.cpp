/*
 * Finds out which C++ calling convention the host's Qt 4 core uses and words it for the record's
 * header. The way leads from the loaded real library through its import table to the core module
 * it is bound to, whose mapped image is then judged. Each step that fails ends in a text saying
 * why, so the header gets a line in these cases too.
 */
#include "platform.h"

#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <windows.h>

#include <cstdint>
#include <exception>

namespace mfrecorder::platform {

namespace {

using mf::decoder::Convention;
using mf::decoder::PeImage;

// Gives null when no module holds the address. The reference count stays as it was, so the handle
// must not be freed.
HMODULE moduleHolding(const void *address)
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(address), &module);
    return module;
}

std::string pathOf(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    return n ? std::string(path, n) : std::string("an unnamed module");
}

// The Qt 4 core the real DLL's imports were bound to: the one whose code
// its serial exports judge, wherever a search by name would lead.
HMODULE boundCore(HMODULE real)
{
    const PeImage image = PeImage::mapped(reinterpret_cast<const uint8_t *>(real));
    for (const mf::decoder::ImportedDll &dll : image.importedDlls()) {
        if (!mf::decoder::isQt4CoreName(dll.name))
            continue;
        // In a loaded module the import address table holds the addresses of the bound functions,
        // so its first word points into the core itself. An unreadable or zero word moves on to
        // the next matching import.
        const auto bound = image.wordAt(dll.addressTableRva);
        if (bound)
            return moduleHolding(reinterpret_cast<const void *>(uintptr_t{*bound}));
    }
    return nullptr;
}

std::string judged(HMODULE core)
{
    const mf::decoder::Verdict verdict = mf::decoder::judge(PeImage::mapped(reinterpret_cast<const uint8_t *>(core)));
    const std::string where = " in " + pathOf(core);
    switch (verdict.convention) {
    case Convention::Gcc47AndLater:
        return "MinGW GCC 4.7 and later (thiscall member functions)" + where;
    case Convention::BeforeGcc47:
        return "MinGW GCC 3.4 to 4.6 (this on the stack, the caller pops)" + where;
    case Convention::CannotTell:
        break;
    }
    return "cannot tell" + where + ": " + verdict.reason + "; the serial exports call no port";
}

} // namespace

std::string hostQtConventions()
{
    // Only looks among loaded modules and loads nothing.
    const HMODULE real = GetModuleHandleA("MacroFunction-real.dll");
    if (!real)
        return "not judged: the real library is not loaded";
    const HMODULE core = boundCore(real);
    if (!core)
        return "not judged: the real library's Qt 4 core imports lead to no loaded module";
    // Turns an exception from the judging into a text, so that it does not reach the caller.
    try {
        return judged(core);
    } catch (const std::exception &) {
        return "not judged: out of memory";
    }
}

} // namespace mfrecorder::platform
