/*
 * Implements the loopback peer on POSIX sockets. A listener binds to a port the system picks, and
 * accepted or outgoing sockets are handed to a PeerConnection, which closes its descriptor when
 * destroyed. Reads wait in poll before calling recv, and receive builds its overall deadline out
 * of repeated receiveSome calls.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // Rounds down to whole milliseconds, so less than one millisecond left counts as none.
    return left.count() > 0 ? int(left.count()) : 0;
}

// A closed or failed connection also makes poll return a positive count; the recv that follows
// tells it apart from data.
bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

PeerConnection::~PeerConnection() { close(int(socket_)); }

bool PeerConnection::send(const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the process.
        const ssize_t n = ::send(int(socket_), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

std::vector<uint8_t> PeerConnection::receiveSome(size_t max, int timeoutMs, bool *ended)
{
    std::vector<uint8_t> bytes(max);
    // A timeout returns nothing and leaves *ended alone, so the caller must set it to false
    // beforehand.
    if (!readable(int(socket_), timeoutMs))
        return {};
    const ssize_t n = recv(int(socket_), bytes.data(), max, 0);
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
    // Asks only for what is still lacking: of 12 bytes with 5 received, the next call may take 7.
    // A zero timeout returns without reading.
    while (bytes.size() < count && !over) {
        const int left = remainingMs(end);
        if (left == 0)
            break;
        const std::vector<uint8_t> some = receiveSome(count - bytes.size(), left, &over);
        bytes.insert(bytes.end(), some.begin(), some.end());
    }
    if (ended)
        *ended = over;
    return bytes;
}

PeerListener::PeerListener()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    socket_ = fd;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is 0, which lets the system choose one, and getsockname reads the choice
    // back. On failure port_ stays 0 and accept gives nullptr, while the destructor still closes
    // the socket.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
}

PeerListener::~PeerListener()
{
    if (socket_ >= 0)
        close(int(socket_));
}

std::unique_ptr<PeerConnection> PeerListener::accept(int timeoutMs)
{
    if (port_ == 0 || !readable(int(socket_), timeoutMs))
        return nullptr;
    const int fd = accept4(int(socket_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PeerConnection>(fd);
}

std::unique_ptr<PeerConnection> connectToLoopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // No PeerConnection owns the descriptor yet, so it has to be closed here.
        close(fd);
        return nullptr;
    }
    return std::make_unique<PeerConnection>(fd);
}

} // namespace mfcheck
