// The state record a host hands to the mailbox exports, reduced to what the
// mailbox needs: five 16-bit words at fixed byte offsets. A host allocates
// one (it is large: keep it on the heap) and passes data() as the record
// argument. The words are shared with the mailbox service's thread without a
// lock, so every access goes through load() and store().
#ifndef MF_HOST_STATE_RECORD_H
#define MF_HOST_STATE_RECORD_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mfhost {

// Byte offsets from the start of the record; the library has the same ones
// built in. All are even, so each word is one aligned 16-bit access.
enum class MailboxWord : std::size_t {
    WriteRequest = 121684,
    ReadRequest = 121686,
    CountsRequest = 121690,
    CountsValue = 121692, // unsigned count, not a flag
    ClearRequest = 121694,
};

// A request word holding this value is pending; any other value answers it.
inline constexpr uint16_t kPending = 1;

struct StateRecord {
    // The last word ends here; a host that keeps more state keeps it elsewhere.
    static constexpr std::size_t kSize = 121696;

    void *data() { return words; }

    // Acquire: whatever the other side prepared before it stored the word
    // (a file, countsValue) is visible once the new value is seen.
    uint16_t load(MailboxWord word) const
    {
        return std::atomic_ref<uint16_t>(const_cast<uint16_t &>(at(word)))
            .load(std::memory_order_acquire);
    }

    // Release: what this side prepared is published with the word.
    void store(MailboxWord word, uint16_t value)
    {
        std::atomic_ref<uint16_t>(at(word)).store(value, std::memory_order_release);
    }

    alignas(std::atomic_ref<uint16_t>::required_alignment) uint16_t words[kSize / 2] = {};

private:
    uint16_t &at(MailboxWord word) { return words[static_cast<std::size_t>(word) / 2]; }
    const uint16_t &at(MailboxWord word) const
    {
        return words[static_cast<std::size_t>(word) / 2];
    }
};

static_assert(sizeof(StateRecord) == StateRecord::kSize);

} // namespace mfhost

#endif
