// Private to the library: the mailbox words of the host's state record and
// the wait for the host's answer.
#ifndef MF_ETHERNET_MAILBOX_RECORD_H
#define MF_ETHERNET_MAILBOX_RECORD_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mf::mailbox {

// Byte offsets in the host's state record; the host has the same layout.
// All even: each word is one aligned 16-bit access.
inline constexpr std::size_t kWriteRequest = 121684;
inline constexpr std::size_t kReadRequest = 121686;
inline constexpr std::size_t kCountsRequest = 121690;
inline constexpr std::size_t kCountsValue = 121692;
inline constexpr std::size_t kClearRequest = 121694;

// A request word at this value is pending; any other value is the answer.
inline constexpr uint16_t kPending = 1;

inline std::atomic_ref<uint16_t> word(void *record, std::size_t offset)
{
    return std::atomic_ref<uint16_t>(
        *reinterpret_cast<uint16_t *>(static_cast<unsigned char *>(record) + offset));
}

// The host's thread shares the words without a lock. Acquire on every load,
// so that the file or count it prepared before answering is seen; release on
// every store, so that it sees the file or count prepared before a request.
inline uint16_t loadWord(void *record, std::size_t offset)
{
    return word(record, offset).load(std::memory_order_acquire);
}

inline void storeWord(void *record, std::size_t offset, uint16_t value)
{
    word(record, offset).store(value, std::memory_order_release);
}

// Raises the request word at offset and waits for the host to store any
// other value, one DELAY(10) before each of at most 201 tests. false when it
// gave up; the word is then left pending.
bool raiseAndWait(void *record, std::size_t offset);

} // namespace mf::mailbox

#endif
