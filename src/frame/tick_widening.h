// Private to the library. A 32-bit millisecond count (GetTickCount's) widened
// to 64 bits by counting its wraps, for systems without GetTickCount64.
#ifndef MF_FRAME_TICK_WIDENING_H
#define MF_FRAME_TICK_WIDENING_H

#include <cstdint>

namespace mf {

// `last` holds the last count given out, one word so that threads agree
// without a lock. A reading just older than it (another thread got in
// between) is not a wrap; a wrap between two calls more than 49.7 days apart
// goes uncounted, which keeps the count steady, all that waits timed from it
// need.
inline uint64_t widenTicks(uint64_t &last, uint32_t now)
{
    uint64_t seen = __atomic_load_n(&last, __ATOMIC_ACQUIRE);
    for (;;) {
        const uint32_t ahead = now - static_cast<uint32_t>(seen);
        if (seen != 0 && ahead > 0xffff0000u)
            return seen;
        const uint64_t next = seen + ahead;
        if (__atomic_compare_exchange_n(&last, &seen, next, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return next;
    }
}

} // namespace mf

#endif
