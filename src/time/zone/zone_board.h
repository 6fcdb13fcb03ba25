// Private to the library: the present reading of the machine's zone, shared
// by every caller of the time functions without a lock. A call holds the
// reading in a slot of its own (a hazard pointer) while it answers; a
// replaced reading is deleted once no slot holds it. No thread keeps
// anything between calls, so nothing has to happen when a thread ends or
// the library is unloaded. Now and then one caller, whichever comes first,
// looks at the machine's settings again; the others answer from the present
// reading meanwhile. The platform layer (local_clock_posix.cpp,
// local_clock_win.cpp) makes the readings and says when they are stale.
#ifndef MF_TIME_ZONE_BOARD_H
#define MF_TIME_ZONE_BOARD_H

#include "time/zone/zone.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace mf {

// One reading of the machine's zone; a platform layer derives from it to
// keep what the reading was made from.
class Reading {
public:
    explicit Reading(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
    virtual ~Reading() = default;
    const Zone &zone() const { return *zone_; }

private:
    friend class ZoneBoard;
    std::shared_ptr<const Zone> zone_;
    // The next in the board's list of replaced readings.
    mutable std::atomic<const Reading *> nextRetired_{nullptr};
};

using HazardSlot = std::atomic<const Reading *>;

// A reading that stays valid while it is held, whatever the machine's zone
// does meanwhile: the board's, kept by a slot, or one of the caller's own.
class ZoneReading {
public:
    ZoneReading() = default;
    explicit ZoneReading(std::unique_ptr<const Reading> own);
    ZoneReading(const Reading *shared, HazardSlot *slot) : reading_(shared), slot_(slot) {}
    ZoneReading(ZoneReading &&other) noexcept;
    ZoneReading &operator=(ZoneReading &&other) noexcept;
    ~ZoneReading() { release(); }

    explicit operator bool() const { return reading_ != nullptr; }
    const Reading &reading() const { return *reading_; }
    const Zone &operator*() const { return reading_->zone(); }
    const Zone *operator->() const { return &reading_->zone(); }

private:
    void release();

    const Reading *reading_ = nullptr;
    HazardSlot *slot_ = nullptr;
    std::unique_ptr<const Reading> own_;
};

// What the board asks of a platform layer.
class ReadingSource {
public:
    // Whether a reading answers for the settings as they are at this call
    // (on Linux: TZ still what the reading was made from).
    virtual bool stillNamed(const Reading &reading) const = 0;
    // A reading of the settings as they are now.
    virtual std::unique_ptr<const Reading> readNow() = 0;
    // The look that has come due: a reading to take the present one's
    // place, or none to keep it, and how long until the next look.
    struct Look {
        std::unique_ptr<const Reading> replacement;
        uint32_t nextInMs = 1000;
    };
    virtual Look lookAgain(const Reading &present, uint32_t nowMs) = 0;

protected:
    ~ReadingSource() = default;
};

class ZoneBoard {
public:
    static constexpr uint32_t kLookEveryMs = 1000;

    ZoneBoard() = default;
    ZoneBoard(const ZoneBoard &) = delete;
    ZoneBoard &operator=(const ZoneBoard &) = delete;
    ~ZoneBoard(); // when the library is unloaded: no call is under way

    // The reading for this call, at a time in milliseconds of any clock
    // that wraps at 2^32. Never waits for another thread.
    ZoneReading read(ReadingSource &source, uint32_t nowMs);

    // In the child of a fork, where no other thread runs: no look and no
    // call is under way, whatever the parent's threads were doing.
    void resetAfterFork();

private:
    static constexpr int kSlotsPerBlock = 64;
    struct alignas(64) Slot {
        HazardSlot held{nullptr};
    };
    // Blocks are added when every slot is held at once and kept until unload.
    struct SlotBlock {
        Slot slots[kSlotsPerBlock];
        std::atomic<SlotBlock *> next{nullptr};
    };

    ZoneReading hold();
    HazardSlot *claimSlot(const Reading *named);
    SlotBlock *nextBlock(SlotBlock *block);
    bool due(uint32_t nowMs) const;
    void lookAs(ReadingSource &source, bool named, ZoneReading present, uint32_t nowMs);
    void publish(std::unique_ptr<const Reading> reading);
    bool heldAnywhere(const Reading *reading);
    void reclaim();

    std::atomic<const Reading *> present_{nullptr};
    std::atomic<bool> looking_{false};
    std::atomic<uint32_t> lookedAt_{0};
    std::atomic<uint32_t> lookEvery_{0};
    SlotBlock first_;
    // Replaced readings, linked through nextRetired_: touched by the caller
    // that looks.
    std::atomic<const Reading *> retired_{nullptr};
};

// A number that differs between threads running at once, best by one from
// one thread to the next, for the slot a call tries first (platform layer).
unsigned threadHint();

} // namespace mf

#endif
