// Shared by the fuzz targets: reading arguments off the fuzzer's bytes and
// stopping at the first broken promise.
#ifndef MF_FUZZ_INPUT_H
#define MF_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {

// A broken promise must stop the run where it happened.
inline void require(bool promise)
{
    if (!promise)
        std::abort();
}

// A text in a heap block of exactly its size, never null even when empty,
// so that the sanitizer sees any read past it.
class Text {
public:
    Text(const uint8_t *bytes, size_t size) : bytes_(new uint8_t[size]), size_(size)
    {
        if (size)
            std::memcpy(bytes_.get(), bytes, size);
    }
    Text(const Text &other) : Text(other.data(), other.size()) {}

    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    bool operator==(const Text &other) const
    {
        return size_ == other.size_ &&
               (size_ == 0 || std::memcmp(data(), other.data(), size_) == 0);
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// Takes fixed-size arguments from the front; what is left is the text.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    bool take(T *value)
    {
        if (size_ < sizeof(T))
            return false;
        std::memcpy(value, data_, sizeof(T));
        data_ += sizeof(T);
        size_ -= sizeof(T);
        return true;
    }

    Text rest() const { return Text(data_, size_); }

private:
    const uint8_t *data_;
    size_t size_;
};

// An output area of the room a writer promises to keep to, followed by a
// guard that must come back untouched.
class GuardedOutput {
public:
    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kMarker = 0xA5;

    explicit GuardedOutput(size_t room) : room_(room), bytes_(room + kGuard, kMarker) {}

    uint8_t *data() { return bytes_.data(); }
    const char *text() const { return reinterpret_cast<const char *>(bytes_.data()); }

    // The text ends within the room and nothing past the room was written.
    size_t checkedLength() const
    {
        const void *nul = std::memchr(bytes_.data(), 0, room_);
        require(nul != nullptr);
        for (size_t i = room_; i < bytes_.size(); ++i)
            require(bytes_[i] == kMarker);
        return static_cast<size_t>(static_cast<const uint8_t *>(nul) - bytes_.data());
    }

private:
    size_t room_;
    std::vector<uint8_t> bytes_;
};

} // namespace fuzz

#endif
