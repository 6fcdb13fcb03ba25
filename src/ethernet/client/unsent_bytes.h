// Private to the library: bytes that writeEthernet accepted and the system
// has not taken yet, in order, in blocks of at least kBlock bytes so that
// many small writes to a stalled peer cost no more than their bytes. Room
// is reserved before a write sends anything, so that a write either keeps
// what the system does not take or sends nothing at all. One empty block of
// kBlock bytes stays as the room for the next write.
#ifndef MF_ETHERNET_CLIENT_UNSENT_BYTES_H
#define MF_ETHERNET_CLIENT_UNSENT_BYTES_H

#include <cstdint>
#include <deque>
#include <memory>

namespace mf {

class UnsentBytes {
public:
    static constexpr int64_t kBlock = 64 * 1024;

    int64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Makes room for n more bytes. false when memory for them cannot be had.
    bool reserve(int64_t n);
    // Lets go of reserved room beyond the one spare block, or of all of it
    // for a connection that takes no more writes.
    void releaseRoom(bool keepSpare = true);

    // Appends n bytes. false, with nothing appended, when memory for them
    // cannot be had; never after reserve(n).
    bool append(const char *data, int64_t n);

    // The first contiguous run of bytes, and its length.
    const char *front() const;
    int64_t frontSize() const;
    // Forgets the first n bytes (at most frontSize()).
    void dropFront(int64_t n);

    void clear();

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        int64_t capacity = 0;
        int64_t begin = 0;
        int64_t end = 0;
    };

    std::deque<Block> blocks_;
    int64_t size_ = 0;
};

} // namespace mf

#endif
