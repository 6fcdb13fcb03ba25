#include "record_queue.h"

#include <cstring>

namespace mfrecorder {

constinit RecordQueue::Slot RecordQueue::slots_[RecordQueue::kMaxSlots];

void RecordQueue::reset(uint32_t slots)
{
    uint32_t size = 2;
    while (size * 2 <= slots && size * 2 <= kMaxSlots)
        size *= 2;
    mask_ = size - 1;
    for (uint32_t i = 0; i < size; ++i)
        slots_[i].sequence.store(i, std::memory_order_relaxed);
    enqueue_.store(0, std::memory_order_relaxed);
    dequeue_ = 0;
    std::atomic_thread_fence(std::memory_order_release);
}

bool RecordQueue::push(const Entry &entry)
{
    uint64_t position = enqueue_.load(std::memory_order_relaxed);
    Slot *slot;
    for (;;) {
        slot = &slots_[position & mask_];
        const uint64_t sequence = slot->sequence.load(std::memory_order_acquire);
        const auto lead = static_cast<int64_t>(sequence - position);
        if (lead == 0) {
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (lead < 0) {
            return false;
        } else {
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
    std::memcpy(slot->entry, &entry, usedSize(entry));
    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool RecordQueue::pop(Entry &entry)
{
    Slot &slot = slots_[dequeue_ & mask_];
    if (slot.sequence.load(std::memory_order_acquire) != dequeue_ + 1)
        return false;
    std::memcpy(static_cast<void *>(&entry), slot.entry, offsetof(Entry, data));
    std::memcpy(entry.data, slot.entry + offsetof(Entry, data), entry.used);
    slot.sequence.store(dequeue_ + mask_ + 1, std::memory_order_release);
    ++dequeue_;
    return true;
}

} // namespace mfrecorder
