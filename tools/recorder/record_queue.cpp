#include "record_queue.h"

#include <cstring>

namespace mfrecorder {

constinit RecordQueue::Slot RecordQueue::slots_[RecordQueue::kMaxSlots];

void RecordQueue::reset(uint32_t slots)
{
    uint32_t size = 2;
    while (size * 2 * kShards <= slots && size * 2 * kShards <= kMaxSlots)
        size *= 2;
    mask_ = size - 1;
    for (uint32_t s = 0; s < kShards; ++s) {
        for (uint32_t i = 0; i < size; ++i)
            slot(s, i).sequence.store(i, std::memory_order_relaxed);
        shards_[s].enqueue.store(0, std::memory_order_relaxed);
        dequeue_[s] = 0;
    }
    std::atomic_thread_fence(std::memory_order_release);
}

bool RecordQueue::pushTo(uint32_t shard, const Entry &entry, int64_t endNs)
{
    std::atomic<uint64_t> &enqueue = shards_[shard].enqueue;
    uint64_t position = enqueue.load(std::memory_order_relaxed);
    Slot *s;
    for (;;) {
        s = &slot(shard, position);
        const uint64_t sequence = s->sequence.load(std::memory_order_acquire);
        const auto lead = static_cast<int64_t>(sequence - position);
        if (lead == 0) {
            if (enqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (lead < 0) {
            return false;
        } else {
            position = enqueue.load(std::memory_order_relaxed);
        }
    }
    s->endNs = endNs;
    std::memcpy(s->entry, &entry, usedSize(entry));
    s->sequence.store(position + 1, std::memory_order_release);
    return true;
}

bool RecordQueue::push(const Entry &entry)
{
    // Thread ids of some systems are multiples of 4: a multiplicative hash
    // spreads them over the shards.
    const uint32_t first = (static_cast<uint32_t>(entry.thread) * 2654435761u) >> 29;
    const int64_t endNs = entry.monoNs + entry.durationNs;
    for (uint32_t i = 0; i < kShards; ++i)
        if (pushTo((first + i) % kShards, entry, endNs))
            return true;
    return false;
}

bool RecordQueue::pop(Entry &entry)
{
    Slot *oldest = nullptr;
    uint32_t from = 0, waiting = 0;
    for (uint32_t s = 0; s < kShards; ++s) {
        Slot &head = slot(s, dequeue_[s]);
        if (head.sequence.load(std::memory_order_acquire) != dequeue_[s] + 1) {
            waiting |= 1u << s;
        } else if (!oldest || head.endNs < oldest->endNs) {
            oldest = &head;
            from = s;
        }
    }
    if (!oldest)
        return false;
    // A slot taken and not yet filled may hold an older call of the same
    // thread than the head found: it is waited for, as in one queue. Read
    // after that head, the counters show every slot taken before it.
    for (uint32_t s = 0; s < kShards; ++s)
        if ((waiting >> s & 1u) && shards_[s].enqueue.load(std::memory_order_relaxed) != dequeue_[s])
            return false;
    std::memcpy(static_cast<void *>(&entry), oldest->entry, offsetof(Entry, data));
    std::memcpy(entry.data, oldest->entry + offsetof(Entry, data), entry.used);
    oldest->sequence.store(dequeue_[from] + mask_ + 1, std::memory_order_release);
    ++dequeue_[from];
    return true;
}

} // namespace mfrecorder
