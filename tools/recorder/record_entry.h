// One recorded call as the calling thread leaves it for the writer: fixed
// size, no pointers into the caller's memory, so that a call's whole cost is
// one copy into a slot of the queue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mfrecorder {

// The most bytes of one buffer a record line can show.
inline constexpr int kMaxShownBytes = 432;

struct Buffer {
    int32_t length = -1; // the bytes the call read or wrote; -1 a null pointer
    uint16_t stored = 0; // of which the entry holds the first ones
    uint16_t offset = 0; // where in data
};

struct Entry {
    int64_t wallNs = 0;     // CLOCK_REALTIME at the call's start
    int64_t monoNs = 0;     // CLOCK_MONOTONIC at the call's start
    int64_t durationNs = 0;
    int32_t thread = 0;
    uint16_t exportIndex = 0; // ordinal - 1
    uint16_t used = 0;        // bytes of data in use
    uint64_t args[7] = {};    // each argument's bits; pointers as addresses
    uint64_t result = 0;
    uint16_t mailbox[5] = {}; // the state record's words before the call
    int32_t fields[6] = {};   // what an int pointer argument holds after it
    Buffer in;                // the bytes read (a text as it was before)
    Buffer out;               // the bytes written (a text as it is after)
    uint8_t data[2 * kMaxShownBytes];
};

// The part of an entry worth copying: all but the unused data.
inline std::size_t usedSize(const Entry &e) { return offsetof(Entry, data) + e.used; }

} // namespace mfrecorder
