/*
 * Drains a connection's waiting bytes through sendDirect and discards received ones; a failed send
 * ends all sending for good, as nothing clears the flag breakSending sets.
 */
#include "ethernet/client/connection.h"

namespace mf {

Connection *clientSocket = nullptr;

Connection::~Connection()
{
    if (connected())
        closeNative(descriptor_);
}

int64_t Connection::sendUnsent()
{
    int64_t total = 0;
    while (!unsent_.empty() && !sendingBroken_) {
        const int64_t sent = sendDirect(unsent_.front(), unsent_.frontSize());
        // After a failed send, breakSending has already emptied unsent_, so dropFront must not
        // run.
        if (sent <= 0)
            break;
        unsent_.dropFront(sent);
        total += sent;
    }
    return total;
}

int64_t Connection::sendDirect(const char *data, int64_t n)
{
    if (!connected() || sendingBroken_)
        return 0;
    const int64_t sent = sendSome(descriptor_, data, n);
    if (sent >= 0)
        return sent;
    breakSending();
    return 0;
}

bool Connection::dropReceived(int64_t limit)
{
    char scrap[16 * 1024];
    while (limit > 0) {
        const int64_t got = receiveSome(descriptor_, scrap, sizeof scrap);
        if (got < 0)
            return false;
        // Nothing is waiting right now, which is not the peer's end, so the result stays true.
        if (got == 0)
            break;
        limit -= got;
    }
    return true;
}

void Connection::breakSending()
{
    sendingBroken_ = true;
    unsent_.clear();
}

} // namespace mf
