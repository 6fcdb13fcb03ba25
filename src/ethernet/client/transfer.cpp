#include "MacroFunction.h"
#include "ethernet/client/connection.h"
#include "ethernet/client/courier.h"
#include "frame/export_guard.h"

namespace {

// readEthernet's caller gives no capacity; 65535 bytes is the room it is
// told to provide, and what is left waits for the next call.
constexpr int64_t kMaxRead = 65535;

// Low 32 bits of a 64-bit count, as the caller's signed integer.
int32_t low32(int64_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
}

// The current connection, its backlog moved on first when no courier runs.
mf::Connection *current()
{
    mf::Connection *connection = mf::clientSocket;
    if (connection)
        mf::Courier::instance().pushWithoutCourier(*connection);
    return connection;
}

} // namespace

extern "C" {

int32_t writeEthernet(const uint8_t *data, int32_t length)
{
    return mf::guarded(int32_t{0}, [&] {
        mf::Connection *connection = current();
        if (!connection)
            return 0;
        if (length > 0 &&
            !mf::Courier::instance().write(*connection, reinterpret_cast<const char *>(data), length))
            return 0;
        return length;
    });
}

int32_t readEthernet(uint8_t *buffer)
{
    return mf::guarded(int32_t{0}, [&] {
        mf::Connection *connection = current();
        if (!connection)
            return -1;
        const int64_t got = connection->receive(reinterpret_cast<char *>(buffer), kMaxRead);
        return got > 0 ? static_cast<int32_t>(got) : 0;
    });
}

int32_t ClearEthernet(void)
{
    return mf::guarded(int32_t{0}, [&] {
        mf::Connection *connection = current();
        if (!connection)
            return 0;
        connection->dropArrived();
        return 1;
    });
}

int32_t CountsEthernet(void)
{
    return mf::guarded(int32_t{0}, [&] {
        mf::Connection *connection = current();
        if (!connection)
            return -1;
        return low32(connection->waiting());
    });
}

} // extern "C"
