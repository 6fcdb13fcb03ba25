// Room for the courier's sockets beside the wake: Winsock's select takes as
// many as its fd_set holds.
#define FD_SETSIZE 128

#include "ethernet/client/courier_wait.h"
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>

#include <algorithm>

namespace mf {

namespace {

// How long a wait whose select fails lasts (or its timeout, if shorter):
// every watch is then marked, so that the courier's own calls find what
// failed, and a select that keeps failing costs a round per pause, not a
// spin.
constexpr int kPauseAfterFailureMs = 50;

// Binding to port 0 lets the system pick a free port; getsockname reads that port back into self,
// so connect can aim the socket at its own address. Once connected, send needs no destination and
// datagrams from other addresses are not delivered. Each step needs the one before it, and the
// first failure ends the chain.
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

// What a peek at a connection finds.
enum class Peek { nothing, bytes, end, broken };

Peek peek(SOCKET s)
{
    char byte;
    const int got = recv(s, &byte, 1, MSG_PEEK);
    if (got > 0)
        return Peek::bytes;
    if (got == 0)
        return Peek::end;
    return WSAGetLastError() == WSAEWOULDBLOCK ? Peek::nothing : Peek::broken;
}

// Select tells a reset only as a socket to read from: one watched for
// writing alone is watched for reading too while nothing waits on it to be
// read (which would end every wait at once), and is then peeked at.
bool watchedForReset(const Watch &w) { return w.write && !w.read; }

// Puts each watched socket in its sets. false when a peek found a
// connection broken already.
bool fill(const std::vector<Watch> &watches, fd_set &readable, fd_set &writable, fd_set &failed)
{
    bool fine = true;
    for (const Watch &w : watches) {
        if (w.socket == kNoSocket)
            continue;
        const SOCKET s = static_cast<SOCKET>(w.socket);
        const Peek found = watchedForReset(w) ? peek(s) : Peek::bytes;
        if (w.read || found == Peek::nothing)
            FD_SET(s, &readable);
        if (w.write)
            FD_SET(s, &writable);
        FD_SET(s, &failed);
        fine = fine && found != Peek::broken;
    }
    return fine;
}

void mark(std::vector<Watch> &watches, const fd_set &readable, const fd_set &writable,
          const fd_set &failed)
{
    for (Watch &w : watches) {
        if (w.socket == kNoSocket)
            continue;
        const SOCKET s = static_cast<SOCKET>(w.socket);
        const bool error = FD_ISSET(s, &failed) || (watchedForReset(w) && peek(s) == Peek::broken);
        w.readable = error || (w.read && FD_ISSET(s, &readable));
        w.writable = error || FD_ISSET(s, &writable);
    }
}

void markAll(std::vector<Watch> &watches)
{
    for (Watch &w : watches)
        w.readable = w.writable = w.socket != kNoSocket;
}

} // namespace

// Winsock's select waits on sockets only: the wake is a datagram that a
// loopback socket sends to itself.
bool CourierWait::open()
{
    if (!winsockStarted())
        return false;
    const SOCKET s = uninheritableSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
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
    const bool waitAtAll = fill(watches, readable, writable, failed);
    timeval limit{0, 0};
    if (waitAtAll && timeoutMs > 0)
        limit = timeval{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int n = select(0, &readable, &writable, &failed,
                         waitAtAll && timeoutMs < 0 ? nullptr : &limit);
    if (n == SOCKET_ERROR) {
        markAll(watches);
        Sleep(static_cast<DWORD>(timeoutMs < 0 ? kPauseAfterFailureMs
                                               : std::min(timeoutMs, kPauseAfterFailureMs)));
        return;
    }
    if (n == 0 && waitAtAll)
        return;
    char scrap[64];
    while (recv(static_cast<SOCKET>(in_), scrap, sizeof scrap, 0) > 0) {
    }
    mark(watches, readable, writable, failed);
}

} // namespace mf
