// Imports that Windows XP's kernel32 lacks, for the code linked in
// statically from the MinGW runtime (winpthreads times its waits with
// GetTickCount64). Defining the import slot here keeps the linker from
// taking it from libkernel32.a: the slot starts at a resolver that looks the
// function up once and falls back to an XP equivalent, so the DLL loads on
// XP and uses the system's own function wherever there is one.
#include "tick_widening.h"

#include <windows.h>

#include <cstdint>

namespace {

using TickCount64 = ULONGLONG(WINAPI *)();

ULONGLONG WINAPI tickCount64FromTickCount()
{
    static uint64_t last = 0;
    return mf::widenTicks(last, GetTickCount());
}

ULONGLONG WINAPI resolveTickCount64();

} // namespace

// The slot that `call *__imp__GetTickCount64@0` reads.
extern "C" {
TickCount64 tickCount64Slot __asm__("__imp__GetTickCount64@0") = resolveTickCount64;
}

namespace {

ULONGLONG WINAPI resolveTickCount64()
{
    // Every thread that gets here stores the same answer.
    auto found = reinterpret_cast<TickCount64>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
    TickCount64 chosen = found ? found : tickCount64FromTickCount;
    __atomic_store_n(&tickCount64Slot, chosen, __ATOMIC_RELEASE);
    return chosen();
}

} // namespace
