/*
 * Queues bytes in a chain of blocks, added at the back and taken from the front. In each block the
 * unsent bytes lie between begin and end, and size_ is their sum over the blocks. Only the last
 * block may be empty, so whenever bytes are held front() points at some. reserve() makes one
 * unbroken room of n bytes, after which an append of up to n allocates nothing.
 */
#include "ethernet/client/unsent_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mf {

bool UnsentBytes::reserve(int64_t n)
{
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().end >= n)
        return true;
    Block block;
    // A request above kBlock gets a block of exactly its size, so one append is never split.
    block.capacity = std::max(n, kBlock);
    block.bytes.reset(new (std::nothrow) char[static_cast<std::size_t>(block.capacity)]);
    if (!block.bytes)
        return false;
    try {
        // An empty block ahead of the new one would stand in front of the
        // bytes.
        if (!blocks_.empty() && blocks_.back().begin == blocks_.back().end)
            blocks_.back() = std::move(block);
        else
            blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// With keepSpare a lone empty block of kBlock stays for the next bytes, while a larger one is
// freed.
void UnsentBytes::releaseRoom(bool keepSpare)
{
    while (!blocks_.empty() && blocks_.back().begin == blocks_.back().end &&
           (!keepSpare || blocks_.size() > 1 || blocks_.back().capacity > kBlock))
        blocks_.pop_back();
}

bool UnsentBytes::append(const char *data, int64_t n)
{
    if (n <= 0)
        return true;
    if (!reserve(n))
        return false;
    Block &last = blocks_.back();
    std::memcpy(last.bytes.get() + last.end, data, static_cast<std::size_t>(n));
    last.end += n;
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
    // n must not exceed frontSize(), as only the first block is moved on.
    first.begin += n;
    size_ -= n;
    if (first.begin != first.end)
        return;
    if (blocks_.size() == 1 && first.capacity == kBlock)
        first.begin = first.end = 0;
    else
        blocks_.pop_front();
}

void UnsentBytes::clear()
{
    blocks_.clear();
    size_ = 0;
}

} // namespace mf
