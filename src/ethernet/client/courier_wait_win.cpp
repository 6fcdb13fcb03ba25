// Room for the courier's sockets beside the wake: Winsock's select takes as
// many as its fd_set holds.
#define FD_SETSIZE 128

#include "ethernet/client/courier_wait.h"
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>

namespace mf {

namespace {

bool bindToLoopback(SOCKET s)
{
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof self;
    u_long nonBlocking = 1;
    return bind(s, reinterpret_cast<sockaddr *>(&self), size) == 0 &&
           getsockname(s, reinterpret_cast<sockaddr *>(&self), &size) == 0 &&
           connect(s, reinterpret_cast<sockaddr *>(&self), size) == 0 &&
           ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) == 0;
}

} // namespace

// Winsock's select waits on sockets only: the wake is a datagram that a
// loopback socket sends to itself.
bool CourierWait::open()
{
    if (!winsockStarted())
        return false;
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    if (!bindToLoopback(s)) {
        closesocket(s);
        return false;
    }
    in_ = out_ = static_cast<NativeSocket>(s);
    return true;
}

void CourierWait::close()
{
    closesocket(static_cast<SOCKET>(in_));
    in_ = out_ = kNoSocket;
}

void CourierWait::wake()
{
    const char one = 1;
    send(static_cast<SOCKET>(out_), &one, 1, 0);
}

void CourierWait::wait(std::vector<Watch> &watches, int timeoutMs)
{
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(in_), &readable);
    for (const Watch &w : watches) {
        if (w.socket == kNoSocket)
            continue;
        const SOCKET s = static_cast<SOCKET>(w.socket);
        if (w.read)
            FD_SET(s, &readable);
        if (w.write)
            FD_SET(s, &writable);
        FD_SET(s, &failed);
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &limit) <= 0)
        return;
    char scrap[64];
    while (recv(static_cast<SOCKET>(in_), scrap, sizeof scrap, 0) > 0) {
    }
    for (Watch &w : watches) {
        if (w.socket == kNoSocket)
            continue;
        const SOCKET s = static_cast<SOCKET>(w.socket);
        const bool error = FD_ISSET(s, &failed) != 0;
        w.readable = error || FD_ISSET(s, &readable) != 0;
        w.writable = error || FD_ISSET(s, &writable) != 0;
    }
}

} // namespace mf
