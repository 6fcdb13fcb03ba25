/*
 * Plays a scripted TCP client on its own thread: connect, send the greeting, collect the reply,
 * send the trailer, then hold the connection. The first step that fails ends the script through
 * finish(). socket_ belongs to the thread until the destructor has joined it and so needs no lock;
 * received_, replied_ and error_ are shared with callers under mutex_.
 */
#include "simulated_devices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace mfsim {
namespace {

// Only a hang runs into it.
constexpr int kStepTimeoutMs = 15000;

} // namespace

SimulatedServerClient::SimulatedServerClient(uint16_t serverPort, std::string greeting,
                                             size_t replySize, std::string trailer, int connectMs)
    : serverPort_(serverPort), connectMs_(connectMs), greeting_(std::move(greeting)),
      replySize_(replySize),
      trailer_(std::move(trailer))
{
    thread_ = std::thread([this] { run(); });
}

SimulatedServerClient::~SimulatedServerClient()
{
    stop_.raise();
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0)
        close(socket_);
}

std::string SimulatedServerClient::waitForReply(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // An error ends the wait early as well, so the result may be shorter than replySize_. The
    // trailer goes out after replied_ is set, so error() can still change once this has returned.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return replied_ || !error_.empty(); });
    return received_;
}

std::string SimulatedServerClient::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void SimulatedServerClient::run()
{
    if (!connectToServer())
        return finish("cannot connect to the Ethernet server within " +
                      std::to_string(connectMs_ / 1000) + " s");
    if (!sendAll(greeting_))
        return finish("cannot send the greeting");
    if (!receiveReply())
        return finish("no complete reply within 15 s");
    if (!sendAll(trailer_))
        return finish("cannot send the trailer");
    // Stays connected so that the server keeps the trailer's sender.
    waitFor(socket_, stop_, -1);
}

bool SimulatedServerClient::tryConnect()
{
    // Each try gets a new socket, since one whose connect failed is not reliably usable again.
    if (socket_ >= 0)
        close(socket_);
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(serverPort_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0)
        return false;
    if (connect(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS || waitFor(socket_, stop_, kStepTimeoutMs, true) != Wait::Ready)
        return false;
    // A refused connection also wakes the poll, so Ready only means that the attempt is over;
    // SO_ERROR tells how it ended.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The server may start listening after the client starts: a refused
// connection is tried again every 20 ms until the deadline.
bool SimulatedServerClient::connectToServer()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMs_);
    while (!tryConnect()) {
        // The deadline is tested after a try, so even connectMs 0 makes one attempt. Polling the
        // stop descriptor against itself is a 20 ms sleep that a stop cuts short.
        if (std::chrono::steady_clock::now() >= deadline ||
            waitFor(stop_.fd(), stop_, 20) != Wait::TimedOut)
            return false;
    }
    return true;
}

bool SimulatedServerClient::sendAll(const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (waitFor(socket_, stop_, kStepTimeoutMs, true) != Wait::Ready)
            return false;
        // send may take only part: of 10 bytes it might accept 6, and the next round sends 4 from
        // offset 6. MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    return true;
}

bool SimulatedServerClient::receiveReply()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
    char chunk[256];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // One deadline covers the whole reply, however many pieces it comes in. The test for zero
        // or less also keeps a negative rest from reaching poll, which would then wait for ever.
        if (left.count() <= 0 || waitFor(socket_, stop_, int(left.count())) != Wait::Ready)
            return false;
        const ssize_t n = recv(socket_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        // Locked only after recv, so callers are not held up while the thread waits. A 300-byte
        // reply needs at least two rounds, as a chunk holds 256.
        std::lock_guard lock(mutex_);
        if (n > 0)
            received_.append(chunk, static_cast<size_t>(n));
        if (received_.size() >= replySize_) {
            replied_ = true;
            changed_.notify_all();
            return true;
        }
    }
}

void SimulatedServerClient::finish(const std::string &error)
{
    std::lock_guard lock(mutex_);
    error_ = error;
    changed_.notify_all();
}

} // namespace mfsim
