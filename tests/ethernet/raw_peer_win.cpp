#include "raw_peer.h"

#include <winsock2.h>

namespace mftest {

namespace {

// The request code is an unsigned expression; the call takes a long.
const long kNonBlockingIo = static_cast<long>(FIONBIO);

// Waits at most slice for the socket to become readable (or writable).
bool ready(SOCKET socket, bool forWriting, std::chrono::milliseconds slice)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{0, static_cast<long>(slice.count() * 1000)};
    return select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &wait) > 0;
}

} // namespace

RawPeer::RawPeer()
{
    listener_ = listenOnLoopback(1, port_);
}

RawPeer::~RawPeer()
{
    closeSocket(accepted_);
    closeSocket(listener_);
    if (listener_ != -1)
        WSACleanup();
}

void RawPeer::accept()
{
    accepted_ = acceptOn(listener_);
}

bool RawPeer::send(const std::string &bytes) const
{
    return ::send(static_cast<SOCKET>(accepted_), bytes.data(), static_cast<int>(bytes.size()),
                  0) == static_cast<int>(bytes.size());
}

int64_t RawPeer::receive(std::string &into, std::chrono::milliseconds slice) const
{
    const SOCKET socket = static_cast<SOCKET>(accepted_);
    if (!ready(socket, false, slice))
        return 0;
    static char buffer[1 << 16];
    const int n = recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0)
        return n == 0 ? kEnded : kBroken;
    into.append(buffer, static_cast<size_t>(n));
    return n;
}

bool RawPeer::offer(const std::string &block, std::chrono::milliseconds slice) const
{
    const SOCKET socket = static_cast<SOCKET>(accepted_);
    if (!ready(socket, true, slice))
        return true;
    u_long nonBlocking = 1;
    ioctlsocket(socket, kNonBlockingIo, &nonBlocking);
    const int sent = ::send(socket, block.data(), static_cast<int>(block.size()), 0);
    const bool broken = sent < 0 && WSAGetLastError() != WSAEWOULDBLOCK;
    nonBlocking = 0;
    ioctlsocket(socket, kNonBlockingIo, &nonBlocking);
    return !broken;
}

// Winsock reports no hang-up on its own: a peek tells the end (0) and a
// reset (an error) from bytes still arriving.
bool RawPeer::ended(std::chrono::milliseconds slice) const
{
    const SOCKET socket = static_cast<SOCKET>(accepted_);
    char byte;
    return ready(socket, false, slice) && recv(socket, &byte, 1, MSG_PEEK) <= 0;
}

} // namespace mftest
