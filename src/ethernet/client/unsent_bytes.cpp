#include "ethernet/client/unsent_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mf {

bool UnsentBytes::append(const char *data, int64_t n)
{
    if (n <= 0)
        return true;
    int64_t room = blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().end;
    const int64_t intoLast = std::min(room, n);
    const int64_t rest = n - intoLast;
    if (rest > 0) {
        Block block;
        block.capacity = std::max(rest, kBlock);
        block.bytes.reset(new (std::nothrow) char[static_cast<std::size_t>(block.capacity)]);
        if (!block.bytes)
            return false;
        try {
            blocks_.push_back(std::move(block));
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    // The new block, if any, is last now: the first part goes into the one
    // before it.
    if (intoLast > 0) {
        Block &last = blocks_[blocks_.size() - (rest > 0 ? 2 : 1)];
        std::memcpy(last.bytes.get() + last.end, data, static_cast<std::size_t>(intoLast));
        last.end += intoLast;
    }
    if (rest > 0) {
        Block &last = blocks_.back();
        std::memcpy(last.bytes.get(), data + intoLast, static_cast<std::size_t>(rest));
        last.end = rest;
    }
    size_ += n;
    return true;
}

const char *UnsentBytes::front() const
{
    return blocks_.empty() ? nullptr : blocks_.front().bytes.get() + blocks_.front().begin;
}

int64_t UnsentBytes::frontSize() const
{
    return blocks_.empty() ? 0 : blocks_.front().end - blocks_.front().begin;
}

void UnsentBytes::dropFront(int64_t n)
{
    if (blocks_.empty() || n <= 0)
        return;
    Block &first = blocks_.front();
    first.begin += n;
    size_ -= n;
    if (first.begin == first.end)
        blocks_.pop_front();
}

void UnsentBytes::clear()
{
    blocks_.clear();
    size_ = 0;
}

} // namespace mf
