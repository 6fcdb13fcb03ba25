#include "serial/host_conventions_win.h"

#include "serial/decoder/function_scan.h"
#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mf::serial {

namespace {

std::atomic<HostConventions> g_decided{HostConventions::Undecided};

// The base of the loaded module that holds an address; the caller's own
// reference (an import, a live port) keeps it loaded.
const uint8_t *moduleHolding(const void *address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return reinterpret_cast<const uint8_t *>(module);
}

HostConventions fromVerdict(mfabi::Convention convention)
{
    switch (convention) {
    case mfabi::Convention::Gcc47AndLater:
        return HostConventions::Thiscall;
    case mfabi::Convention::BeforeGcc47:
        return HostConventions::ThisOnStack;
    case mfabi::Convention::CannotTell:
        break;
    }
    return HostConventions::CannotTell;
}

// The functions called must be the ones judged: each import resolved to
// that image's export of the name (not a forwarder, a hook or another DLL).
bool callsLandInImage(const mfabi::PeImage &image, const uint8_t *base,
                      std::span<const ImportedFunction> called)
{
    for (const ImportedFunction &f : called) {
        const auto code = image.exportedCode(f.symbol);
        if (!code || base + code->rva != f.address)
            return false;
    }
    return true;
}

// Where the port's own code takes this, when it shows: it must agree.
HostConventions fromPort(const void *portCode)
{
    const uint8_t *base = moduleHolding(portCode);
    if (!base)
        return HostConventions::Undecided;
    const mfabi::PeImage image = mfabi::PeImage::mapped(base);
    const auto code = image.codeAt(static_cast<uint32_t>(static_cast<const uint8_t *>(portCode) - base));
    if (!code)
        return HostConventions::Undecided;
    switch (mfabi::thisSource(image, *code)) {
    case mfabi::ThisFrom::Ecx:
        return HostConventions::Thiscall;
    case mfabi::ThisFrom::Stack:
        return HostConventions::ThisOnStack;
    case mfabi::ThisFrom::Unknown:
        break;
    }
    return HostConventions::Undecided;
}

bool isQtCore(const MODULEENTRY32W &module)
{
    std::string name;
    for (const wchar_t *c = module.szModule; *c; ++c)
        name += *c < 128 ? static_cast<char>(*c) : '?';
    if (mfabi::isQt4CoreName(name))
        return true;
    const auto exported = mfabi::PeImage::mapped(module.modBaseAddr).exportedDllName();
    return exported && mfabi::isQt4CoreName(*exported);
}

// Qt 4 cores loaded in the process, by file name or by the name the DLL
// gives itself; nothing when the loader's list cannot be read.
std::optional<int> qtCoresLoaded()
{
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    // The list may change while it is taken: the system then asks again.
    for (int attempt = 0; attempt < 8 && snapshot == INVALID_HANDLE_VALUE; ++attempt)
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::nullopt;
    int cores = 0;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module))
        cores += isQtCore(module) ? 1 : 0;
    CloseHandle(snapshot);
    return cores;
}

// Whether the module that holds the port's code takes its Qt core from
// another DLL than core: its calls on the port would then be that Qt's.
bool portModuleUsesAnotherCore(const void *portCode, const uint8_t *core)
{
    const uint8_t *base = moduleHolding(portCode);
    if (!base)
        return false;
    const mfabi::PeImage image = mfabi::PeImage::mapped(base);
    for (const mfabi::ImportedDll &dll : image.importedDlls()) {
        if (!mfabi::isQt4CoreName(dll.name))
            continue;
        const auto bound = image.wordAt(dll.addressTableRva);
        if (!bound || moduleHolding(reinterpret_cast<const void *>(uintptr_t{*bound})) != core)
            return true;
    }
    return false;
}

HostConventions decide(const void *portCode, std::span<const ImportedFunction> called)
{
    // The Qt core this DLL's own imports bound to, which may not be the one
    // that a module named QtCore4.dll would give.
    const uint8_t *core = called.empty() ? nullptr : moduleHolding(called.front().address);
    if (!core || qtCoresLoaded() != 1 || portModuleUsesAnotherCore(portCode, core))
        return HostConventions::CannotTell;
    const mfabi::PeImage image = mfabi::PeImage::mapped(core);
    const HostConventions found = fromVerdict(mfabi::judge(image).convention);
    if (found == HostConventions::CannotTell || !callsLandInImage(image, core, called))
        return HostConventions::CannotTell;
    const HostConventions port = fromPort(portCode);
    if (port != HostConventions::Undecided && port != found)
        return HostConventions::CannotTell;
    return found;
}

} // namespace

HostConventions hostConventions(const void *portCode, std::span<const ImportedFunction> called)
{
    const HostConventions known = g_decided.load(std::memory_order_acquire);
    if (known != HostConventions::Undecided)
        return known;
    HostConventions found = HostConventions::CannotTell;
    try {
        found = decide(portCode, called);
    } catch (const std::exception &) {
        // Out of memory while reading: this call refuses, a later one decides.
        return HostConventions::CannotTell;
    }
    // Threads deciding at once find the same QtCore4.dll; the first answer stays.
    HostConventions expected = HostConventions::Undecided;
    if (!g_decided.compare_exchange_strong(expected, found, std::memory_order_acq_rel))
        return expected;
    return found;
}

} // namespace mf::serial
