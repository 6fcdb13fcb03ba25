#include "serial/host_conventions_win.h"

#include "serial/decoder/function_scan.h"
#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <windows.h>

#include <atomic>
#include <exception>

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

HostConventions decide(const void *portCode, std::span<const ImportedFunction> called)
{
    const auto *core = reinterpret_cast<const uint8_t *>(GetModuleHandleW(L"QtCore4.dll"));
    if (!core)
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
