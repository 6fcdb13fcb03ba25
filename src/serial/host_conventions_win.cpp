#include "serial/host_conventions_win.h"

#include "serial/decoder/function_scan.h"
#include "serial/decoder/pe_image.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mf::serial {

namespace {

using decoder::PeImage;
using decoder::Verdict;

constexpr uint8_t kNotJudged = 0xff;
std::atomic<uint8_t> g_judged{kNotJudged};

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

// The functions called must be the ones judged: each import resolved to
// that image's export of the name (not a forwarder, a hook or another DLL).
bool callsLandInImage(const PeImage &image, const uint8_t *base,
                      std::span<const ImportedFunction> called)
{
    for (const ImportedFunction &f : called) {
        const auto code = image.exportedCode(f.symbol);
        if (!code || base + code->rva != f.address)
            return false;
    }
    return true;
}

bool isQtCore(const MODULEENTRY32W &module)
{
    std::string name;
    for (const wchar_t *c = module.szModule; *c; ++c)
        name += *c < 128 ? static_cast<char>(*c) : '?';
    if (decoder::isQt4CoreName(name))
        return true;
    const auto exported = PeImage::mapped(module.modBaseAddr).exportedDllName();
    return exported && decoder::isQt4CoreName(*exported);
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
    const PeImage image = PeImage::mapped(base);
    for (const decoder::ImportedDll &dll : image.importedDlls()) {
        if (!decoder::isQt4CoreName(dll.name))
            continue;
        const auto bound = image.wordAt(dll.addressTableRva);
        if (!bound || moduleHolding(reinterpret_cast<const void *>(uintptr_t{*bound})) != core)
            return true;
    }
    return false;
}

// Where the port's own code takes this, when it shows.
Convention fromPort(const void *portCode)
{
    const uint8_t *base = moduleHolding(portCode);
    if (!base)
        return Convention::CannotTell;
    const PeImage image = PeImage::mapped(base);
    const auto code = image.codeAt(static_cast<uint32_t>(static_cast<const uint8_t *>(portCode) - base));
    return code ? decoder::thisSource(image, *code) : Convention::CannotTell;
}

Verdict cannotTell(std::string reason, std::vector<std::string> evidence = {})
{
    return {Convention::CannotTell, std::move(reason), std::move(evidence)};
}

} // namespace

Verdict judgeProcess(const void *portCode, std::span<const ImportedFunction> called)
{
    // The Qt core this DLL's own imports bound to, which need not be the
    // module a search for QtCore4.dll would find.
    const uint8_t *core = called.empty() ? nullptr : moduleHolding(called.front().address);
    if (!core)
        return cannotTell("the library's Qt imports lead to no loaded module");
    const auto cores = qtCoresLoaded();
    if (cores != 1)
        return cannotTell(cores ? std::to_string(*cores) + " Qt 4 cores are loaded, not one"
                                : std::string("the process's modules cannot be listed"));
    if (portModuleUsesAnotherCore(portCode, core))
        return cannotTell("the port's code takes its Qt from another core than the library's");
    const PeImage image = PeImage::mapped(core);
    Verdict verdict = decoder::judge(image);
    if (verdict.convention == Convention::CannotTell)
        return verdict;
    if (!callsLandInImage(image, core, called))
        return cannotTell("the library's Qt imports do not resolve to that core's own functions",
                          std::move(verdict.evidence));
    // A port whose code shows nothing does not disagree: a debug build's
    // accessor may call out before it reads this.
    const Convention port = fromPort(portCode);
    if (port != Convention::CannotTell && port != verdict.convention)
        return cannotTell("the port's bytesAvailable() takes this the other way",
                          std::move(verdict.evidence));
    return verdict;
}

Convention portConventions(const void *portCode, std::span<const ImportedFunction> called)
{
    const uint8_t known = g_judged.load(std::memory_order_acquire);
    if (known != kNotJudged)
        return static_cast<Convention>(known);
    Convention found = Convention::CannotTell;
    try {
        found = judgeProcess(portCode, called).convention;
    } catch (const std::exception &) {
        // Out of memory while reading: this call refuses, a later one judges.
        return Convention::CannotTell;
    }
    // Threads judging at once find the same process; the first answer stays.
    uint8_t expected = kNotJudged;
    if (!g_judged.compare_exchange_strong(expected, static_cast<uint8_t>(found),
                                          std::memory_order_acq_rel))
        return static_cast<Convention>(expected);
    return found;
}

} // namespace mf::serial
