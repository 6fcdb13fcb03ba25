// A bounded queue of entries, many callers to one writer, without a lock.
// It is split in shards, each with its own counter on a cache line of its
// own, so that threads calling at once do not contend for one: a caller
// fills its thread's shard, or the next one with room when that is full.
// Each slot carries a sequence number that says whose turn it is (a
// caller's to fill it, or the writer's to take it), and the time the call
// ended, by which the writer takes the oldest head of all shards: one
// thread's calls come out in the order it made them, and a slot taken but
// not yet filled holds the writer back. The slots are static, so that no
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
    static constexpr uint32_t kShards = 8;

    // slots: rounded down to a power of two, 2 * kShards..kMaxSlots. Only
    // while no caller or writer uses the queue.
    void reset(uint32_t slots);
    uint32_t capacity() const { return (mask_ + 1) * kShards; }

    // Copies the used part of entry in; false when the queue is full.
    bool push(const Entry &entry);
    // The writer's side: the oldest entry, false when there is none.
    bool pop(Entry &entry);

private:
    // Bytes rather than an Entry: a slot must be ready before any
    // constructor of the recorder's runs.
    struct Slot {
        std::atomic<uint64_t> sequence{0};
        int64_t endNs = 0;
        alignas(Entry) unsigned char entry[sizeof(Entry)] = {};
    };
    struct alignas(64) Counter {
        std::atomic<uint64_t> enqueue{0};
    };
    bool pushTo(uint32_t shard, const Entry &entry, int64_t endNs);
    Slot &slot(uint32_t shard, uint64_t position) { return slots_[shard * (mask_ + 1) + (position & mask_)]; }

    static Slot slots_[kMaxSlots];
    Counter shards_[kShards];
    alignas(64) uint64_t dequeue_[kShards] = {};
    uint32_t mask_ = 0; // of one shard's slots
};

} // namespace mfrecorder
