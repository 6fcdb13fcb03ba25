#include "time/zone/zone_board.h"

#include <new>

namespace mf {

namespace {

// A slot claimed by a call that has not yet named its reading.
const char kClaimedMark = 0;
const Reading *const kClaimed = reinterpret_cast<const Reading *>(&kClaimedMark);

// The one caller that looks at the settings; the others do not wait for it.
class LookTurn {
public:
    explicit LookTurn(std::atomic<bool> &flag)
        : flag_(flag), mine_(!flag.exchange(true, std::memory_order_acquire))
    {
    }
    ~LookTurn()
    {
        if (mine_)
            flag_.store(false, std::memory_order_release);
    }
    LookTurn(const LookTurn &) = delete;
    LookTurn &operator=(const LookTurn &) = delete;
    explicit operator bool() const { return mine_; }

private:
    std::atomic<bool> &flag_;
    bool mine_;
};

} // namespace

ZoneReading::ZoneReading(std::unique_ptr<const Reading> own)
    : reading_(own.get()), own_(std::move(own))
{
}

ZoneReading::ZoneReading(ZoneReading &&other) noexcept
    : reading_(other.reading_), slot_(other.slot_), own_(std::move(other.own_))
{
    other.reading_ = nullptr;
    other.slot_ = nullptr;
}

ZoneReading &ZoneReading::operator=(ZoneReading &&other) noexcept
{
    if (this != &other) {
        release();
        reading_ = other.reading_;
        slot_ = other.slot_;
        own_ = std::move(other.own_);
        other.reading_ = nullptr;
        other.slot_ = nullptr;
    }
    return *this;
}

// Release: whoever finds the slot empty has seen every use of the reading.
void ZoneReading::release()
{
    if (slot_)
        slot_->store(nullptr, std::memory_order_release);
    slot_ = nullptr;
    reading_ = nullptr;
    own_.reset();
}

ZoneBoard::~ZoneBoard()
{
    delete present_.load();
    for (const Reading *reading = retired_.load(); reading;) {
        const Reading *next = reading->nextRetired_.load();
        delete reading;
        reading = next;
    }
    for (SlotBlock *block = first_.next.load(); block;) {
        SlotBlock *next = block->next.load();
        delete block;
        block = next;
    }
}

ZoneReading ZoneBoard::read(ReadingSource &source, uint32_t nowMs)
{
    ZoneReading held = hold();
    const bool named = held && source.stillNamed(held.reading());
    if (named && !due(nowMs))
        return held;
    const LookTurn turn(looking_);
    if (!turn)
        return named ? std::move(held) : ZoneReading(source.readNow());
    // Another caller may have looked between the test above and the turn.
    if (named && !due(nowMs))
        return held;
    lookAs(source, named, std::move(held), nowMs);
    reclaim();
    return hold();
}

// The list of replaced readings stands as it was: at every instant it
// names only readings not yet deleted (reclaim).
void ZoneBoard::resetAfterFork()
{
    looking_.store(false);
    for (SlotBlock *block = &first_; block; block = block->next.load())
        for (Slot &slot : block->slots)
            slot.held.store(nullptr);
}

// Hazard pointers: the slot names the reading before the reading is
// checked to be still the present one, and a replaced reading is deleted
// only when no slot names it, so a reading checked here outlives its use.
// That rests on four accesses being sequentially consistent: here the
// slot's store (its claim, or a store naming another reading) before the
// re-load of present_, and in publish() and reclaim() the exchange of
// present_ before the load of each slot. Each side stores and then loads
// what the other stores; with acquire and release alone both loads may
// miss the other side's store, so that a call would use a reading that
// reclaim() found in no slot and deleted. In one total order, at least one
// of the two sees the other.
ZoneReading ZoneBoard::hold()
{
    const Reading *reading = present_.load(std::memory_order_acquire);
    HazardSlot *slot = claimSlot(reading ? reading : kClaimed);
    for (;;) {
        const Reading *again = present_.load(std::memory_order_seq_cst);
        if (again == reading)
            break;
        reading = again;
        slot->store(reading ? reading : kClaimed, std::memory_order_seq_cst);
    }
    if (!reading) {
        slot->store(nullptr, std::memory_order_release);
        return {};
    }
    return ZoneReading(reading, slot);
}

// The slot is claimed and named in one step, a sequentially consistent
// store for hold(); as a read it also acquires the last holder's release,
// so that whoever later finds this slot taken over has seen that holder's
// use of its reading.
HazardSlot *ZoneBoard::claimSlot(const Reading *named)
{
    const unsigned start = threadHint();
    for (SlotBlock *block = &first_;; block = nextBlock(block))
        for (int i = 0; i < kSlotsPerBlock; ++i) {
            HazardSlot &slot = block->slots[(start + static_cast<unsigned>(i)) % kSlotsPerBlock].held;
            const Reading *empty = nullptr;
            if (slot.load(std::memory_order_relaxed) == nullptr
                && slot.compare_exchange_strong(empty, named, std::memory_order_seq_cst,
                                                std::memory_order_relaxed))
                return &slot;
        }
}

// Without memory for a new block the search goes round the old ones again.
ZoneBoard::SlotBlock *ZoneBoard::nextBlock(SlotBlock *block)
{
    SlotBlock *next = block->next.load(std::memory_order_acquire);
    if (next)
        return next;
    auto *fresh = new (std::nothrow) SlotBlock;
    if (!fresh)
        return &first_;
    if (block->next.compare_exchange_strong(next, fresh, std::memory_order_acq_rel))
        return fresh;
    delete fresh;
    return next;
}

// Clock values as read, compared by their unsigned difference: a wrap of
// the clock costs at most one late look.
bool ZoneBoard::due(uint32_t nowMs) const
{
    return nowMs - lookedAt_.load(std::memory_order_relaxed)
        >= lookEvery_.load(std::memory_order_relaxed);
}

void ZoneBoard::lookAs(ReadingSource &source, bool named, ZoneReading present, uint32_t nowMs)
{
    ReadingSource::Look look;
    if (named)
        look = source.lookAgain(present.reading(), nowMs);
    else
        look.replacement = source.readNow();
    present = ZoneReading();
    if (look.replacement)
        publish(std::move(look.replacement));
    lookEvery_.store(look.nextInMs, std::memory_order_relaxed);
    lookedAt_.store(nowMs, std::memory_order_relaxed);
}

// Nothing to allocate: the replaced reading is linked through itself.
void ZoneBoard::publish(std::unique_ptr<const Reading> reading)
{
    if (const Reading *old = present_.exchange(reading.release(), std::memory_order_seq_cst)) {
        old->nextRetired_.store(retired_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        retired_.store(old, std::memory_order_release);
    }
}

bool ZoneBoard::heldAnywhere(const Reading *reading)
{
    for (SlotBlock *block = &first_; block; block = block->next.load(std::memory_order_acquire))
        for (const Slot &slot : block->slots)
            if (slot.held.load(std::memory_order_seq_cst) == reading)
                return true;
    return false;
}

// A reading leaves the list, visibly to a fork made by another thread,
// before it is deleted: a child finds in the list only readings that
// still stand.
void ZoneBoard::reclaim()
{
    std::atomic<const Reading *> *link = &retired_;
    while (const Reading *reading = link->load(std::memory_order_relaxed)) {
        if (heldAnywhere(reading)) {
            link = &reading->nextRetired_;
            continue;
        }
        link->store(reading->nextRetired_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        delete reading;
    }
}

} // namespace mf
