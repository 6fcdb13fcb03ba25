#include "MacroFunction.h"
#include "ethernet/client_socket.h"

namespace {

// readEthernet's caller gives no capacity; 65535 bytes is the room it is
// told to provide, and what is left waits for the next call.
constexpr qint64 kMaxRead = 65535;

// Low 32 bits of a 64-bit count, as the caller's signed integer.
int32_t low32(qint64 count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<quint64>(count)));
}

} // namespace

extern "C" {

int32_t writeEthernet(const uint8_t *data, int32_t length)
{
    mf::ClientSocket *socket = mf::clientSocket;
    if (!socket)
        return 0;
    if (length > 0) {
        mf::onSocketThread(socket, [socket, data, length] {
            // A closed socket takes nothing; the result is length all the same.
            if (socket->isWritable())
                socket->send(reinterpret_cast<const char *>(data), length);
            return 0;
        });
    }
    return length;
}

int32_t readEthernet(uint8_t *buffer)
{
    mf::ClientSocket *socket = mf::clientSocket;
    if (!socket)
        return -1;
    return mf::onSocketThread(socket, [socket, buffer] {
        if (!socket->isReadable())
            return int32_t{0};
        const qint64 n = socket->read(reinterpret_cast<char *>(buffer), kMaxRead);
        return n > 0 ? static_cast<int32_t>(n) : int32_t{0};
    });
}

int32_t ClearEthernet(void)
{
    mf::ClientSocket *socket = mf::clientSocket;
    if (!socket)
        return 0;
    return mf::onSocketThread(socket, [socket] {
        if (socket->isReadable())
            socket->readAll();
        return int32_t{1};
    });
}

int32_t CountsEthernet(void)
{
    mf::ClientSocket *socket = mf::clientSocket;
    if (!socket)
        return -1;
    return mf::onSocketThread(socket, [socket] { return low32(socket->bytesAvailable()); });
}

} // extern "C"
