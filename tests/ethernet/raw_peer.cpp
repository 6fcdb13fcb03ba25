/*
 * Builds the timed reads, sends and waits of RawPeer from the platform's single steps receive,
 * offer and ended. Each step waits at most one slice, so the loops return to their deadline or
 * stop flag soon after it is due.
 */
#include "raw_peer.h"

namespace mftest {

using namespace std::chrono;

namespace {

// Short enough that a deadline is kept closely.
constexpr milliseconds kSlice(20);

bool endsWith(const std::string &bytes, const std::string &tail)
{
    return bytes.size() >= tail.size() &&
           bytes.compare(bytes.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

size_t RawPeer::take(size_t n, milliseconds limit) const
{
    const auto deadline = steady_clock::now() + limit;
    size_t got = 0;
    std::string chunk;
    while (got < n && steady_clock::now() < deadline) {
        // receive appends, so without this the chunk would keep growing. One receive may bring
        // more than is still wanted, so the result can exceed n.
        chunk.clear();
        const int64_t r = receive(chunk, kSlice);
        if (r < 0)
            break;
        got += static_cast<size_t>(r);
    }
    return got;
}

std::string RawPeer::readUntil(const std::string &tail, milliseconds limit) const
{
    const auto deadline = steady_clock::now() + limit;
    std::string got;
    // The tail must be the last bytes received: with more behind it, reading goes on.
    while (steady_clock::now() < deadline && !endsWith(got, tail))
        if (receive(got, kSlice) < 0)
            break;
    return got;
}

std::string RawPeer::readToEnd(milliseconds limit, bool &ended) const
{
    const auto deadline = steady_clock::now() + limit;
    std::string got;
    ended = false;
    while (steady_clock::now() < deadline) {
        const int64_t r = receive(got, kSlice);
        // Stays true only if the last receive reported an orderly close, not a reset.
        ended = r == kEnded;
        if (r < 0)
            break;
    }
    return got;
}

void RawPeer::sendUntil(const std::atomic<bool> &stop) const
{
    const std::string block(4096, 's');
    while (!stop)
        if (!offer(block, kSlice))
            return;
}

bool RawPeer::waitEnded(milliseconds limit) const
{
    const auto deadline = steady_clock::now() + limit;
    while (steady_clock::now() < deadline)
        if (ended(kSlice))
            return true;
    return false;
}

} // namespace mftest
