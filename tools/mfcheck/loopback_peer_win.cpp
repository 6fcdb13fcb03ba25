/*
 * Implements the loopback peer on Winsock. Both ways to obtain a first socket, the listener's
 * constructor and connectToLoopback, start Winsock before they call socket; connections rely on
 * that having happened. Sockets are kept as intptr_t, which spares the shared header the Windows
 * types, and are converted back at each call. Reads wait in select before recv, under a deadline
 * when a full count is wanted.
 */
#include "loopback_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;

struct Winsock {
    Winsock()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// The function-local static runs WSAStartup once, on the first call, and WSACleanup when the
// process's statics are destroyed, so later calls cost nothing.
void startWinsock() { static Winsock winsock; }

int remainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

bool readable(SOCKET s, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The wait is split into seconds and microseconds: 2500 ms becomes 2 and 500000.
    timeval wait{timeoutMs / 1000, timeoutMs % 1000 * 1000};
    // Winsock ignores the first argument. An ended connection counts as readable too, and recv
    // then reports the end.
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

SOCKET socketOf(intptr_t s) { return static_cast<SOCKET>(s); }

} // namespace

PeerConnection::~PeerConnection() { closesocket(socketOf(socket_)); }

bool PeerConnection::send(const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    // send may take only part of the data, so the loop goes on from the first unsent byte; an
    // empty vector succeeds without a call.
    while (sent < bytes.size()) {
        const int n = ::send(socketOf(socket_), reinterpret_cast<const char *>(bytes.data() + sent),
                             int(bytes.size() - sent), 0);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

std::vector<uint8_t> PeerConnection::receiveSome(size_t max, int timeoutMs, bool *ended)
{
    std::vector<uint8_t> bytes(max);
    if (!readable(socketOf(socket_), timeoutMs))
        return {};
    const int n = recv(socketOf(socket_), reinterpret_cast<char *>(bytes.data()), int(max), 0);
    // Zero is an orderly close and a negative value an error; both count as the end. max must be
    // above zero, since a read of no bytes would look like a close.
    if (n <= 0) {
        if (ended)
            *ended = true;
        return {};
    }
    bytes.resize(size_t(n));
    return bytes;
}

std::vector<uint8_t> PeerConnection::receive(size_t count, int timeoutMs, bool *ended)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> bytes;
    bool over = false;
    while (bytes.size() < count && !over) {
        const int left = remainingMs(end);
        if (left == 0)
            break;
        const std::vector<uint8_t> some = receiveSome(count - bytes.size(), left, &over);
        bytes.insert(bytes.end(), some.begin(), some.end());
    }
    // Unlike receiveSome, this writes the flag in either case: false after a timeout or a full
    // count, true when the connection ended.
    if (ended)
        *ended = over;
    return bytes;
}

PeerListener::PeerListener()
{
    startWinsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return;
    socket_ = static_cast<intptr_t>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

PeerListener::~PeerListener()
{
    // INVALID_SOCKET converted to intptr_t is -1, the same value as the member's default, so one
    // test covers a socket that was never made.
    if (socket_ != -1)
        closesocket(socketOf(socket_));
}

std::unique_ptr<PeerConnection> PeerListener::accept(int timeoutMs)
{
    if (port_ == 0 || !readable(socketOf(socket_), timeoutMs))
        return nullptr;
    // The leading colons are needed because the member function of the same name hides the Winsock
    // one.
    const SOCKET s = ::accept(socketOf(socket_), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return nullptr;
    return std::make_unique<PeerConnection>(static_cast<intptr_t>(s));
}

std::unique_ptr<PeerConnection> connectToLoopback(uint16_t port)
{
    startWinsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A connection can complete while it waits in the listener's queue, so one thread may connect
    // first and call accept afterwards.
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        closesocket(s);
        return nullptr;
    }
    return std::make_unique<PeerConnection>(static_cast<intptr_t>(s));
}

} // namespace mfcheck
