// Imports that Windows XP's kernel32 lacks, for the code linked in
// statically from the MinGW runtime (winpthreads times its waits with
// GetTickCount64). Defining the import slot here keeps the linker from
// taking it from libkernel32.a: the slot starts at a resolver that looks the
// function up once and falls back to an XP equivalent, so the DLL loads on
// XP and uses the system's own function wherever there is one.
#include <windows.h>

#include <cstdint>

namespace {

using TickCount64 = ULONGLONG(WINAPI *)();

// GetTickCount's 32 bits widened by counting its wraps (every 49.7 days).
// One 64-bit word holds the last reading, so that threads agree without a
// lock; a reading just older than the stored one (another thread got in
// between) is not a wrap.
ULONGLONG WINAPI tickCount64FromTickCount()
{
    static uint64_t last = 0;
    const uint32_t now = GetTickCount();
    uint64_t seen = __atomic_load_n(&last, __ATOMIC_ACQUIRE);
    for (;;) {
        const uint32_t ahead = now - static_cast<uint32_t>(seen);
        if (ahead > 0xffff0000u)
            return seen;
        const uint64_t next = seen + ahead;
        if (__atomic_compare_exchange_n(&last, &seen, next, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return next;
    }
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
