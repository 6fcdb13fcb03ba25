#include "ethernet/client/connection.h"

#include <algorithm>

namespace mf {

Connection *clientSocket = nullptr;
void (*afterReplacing)() = nullptr;

Connection::~Connection()
{
    if (connected())
        closeNative(descriptor_);
}

Connection::Written Connection::write(const char *data, int64_t n, int64_t room)
{
    // Not connected, or broken: taken, and nothing is sent.
    if (!sends())
        return Written::Sent;
    // Memory first: a write either keeps what the system does not take or
    // sends nothing.
    if (!unsent_.reserve(n))
        return Written::Refused;
    // Bytes go after those still held, never past them: all of them wait.
    if (!unsent_.empty()) {
        if (n > room) {
            unsent_.releaseRoom();
            return Written::Refused;
        }
        unsent_.append(data, n);
        return Written::Held;
    }
    // What the system takes now is never held, so only the rest counts
    // against the room; a write the system has begun to take is not cut.
    const int64_t sent = sendNow(data, n);
    const bool refused = sent == 0 && !broken_ && n > room;
    if (refused || sent == n || broken_) {
        unsent_.releaseRoom();
        return refused ? Written::Refused : Written::Sent;
    }
    unsent_.append(data + sent, n - sent);
    return Written::Held;
}

int64_t Connection::push(int64_t budget)
{
    int64_t total = 0;
    while (!unsent_.empty() && !broken_ && total < budget) {
        const int64_t sent = sendNow(unsent_.front(), std::min(unsent_.frontSize(), budget - total));
        if (sent <= 0)
            break;
        unsent_.dropFront(sent);
        total += sent;
    }
    return total;
}

int64_t Connection::sendNow(const char *data, int64_t n)
{
    if (!sends())
        return 0;
    const int64_t sent = sendSome(descriptor_, data, n);
    if (sent >= 0)
        return sent;
    broken_ = true;
    unsent_.clear();
    return 0;
}

int64_t Connection::receive(char *data, int64_t n) const
{
    return connected() ? receiveSome(descriptor_, data, n) : 0;
}

int64_t Connection::waiting() const
{
    return connected() ? bytesWaiting(descriptor_) : 0;
}

bool Connection::drop(int64_t limit) const
{
    char scrap[16 * 1024];
    while (limit > 0) {
        const int64_t got = receiveSome(descriptor_, scrap, std::min<int64_t>(limit, sizeof scrap));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        limit -= got;
    }
    return true;
}

void Connection::dropArrived() const
{
    if (connected())
        drop(waiting());
}

void Connection::inherit()
{
    inherited_ = true;
    unsent_.clear();
}

} // namespace mf
