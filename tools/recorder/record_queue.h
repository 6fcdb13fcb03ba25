// A bounded queue of entries, many callers to one writer, without a lock:
// each slot carries a sequence number that says whose turn it is (a caller's
// to fill it, or the writer's to take it). The slots are static, so that no
// call allocates and a call made while the process exits finds them still
// there; a full queue refuses at once.
#pragma once

#include "record_entry.h"

#include <atomic>
#include <cstdint>

namespace mfrecorder {

class RecordQueue {
public:
    static constexpr uint32_t kMaxSlots = 8192;

    // slots: rounded down to a power of two, 2..kMaxSlots. Only while no
    // caller or writer uses the queue.
    void reset(uint32_t slots);
    uint32_t capacity() const { return mask_ + 1; }

    // Copies the used part of entry in; false when the queue is full.
    bool push(const Entry &entry);
    // The writer's side: the oldest entry, false when there is none.
    bool pop(Entry &entry);

private:
    // Bytes rather than an Entry: a slot must be ready before any
    // constructor of the recorder's runs.
    struct Slot {
        std::atomic<uint64_t> sequence{0};
        alignas(Entry) unsigned char entry[sizeof(Entry)] = {};
    };
    static Slot slots_[kMaxSlots];
    alignas(64) std::atomic<uint64_t> enqueue_{0};
    alignas(64) uint64_t dequeue_ = 0;
    uint32_t mask_ = 0;
};

} // namespace mfrecorder
