// The client group's peer: a listener on 127.0.0.1 and the connections it
// accepts, on the system's sockets. Every wait is bounded by the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mfcheck {

class PeerConnection {
public:
    explicit PeerConnection(intptr_t socket) : socket_(socket) {}
    ~PeerConnection();
    PeerConnection(const PeerConnection &) = delete;
    PeerConnection &operator=(const PeerConnection &) = delete;

    bool send(const std::vector<uint8_t> &bytes);
    // What arrives within timeoutMs, at most max bytes; returns as soon as
    // some are there. *ended is set when the other side has ended.
    std::vector<uint8_t> receiveSome(size_t max, int timeoutMs, bool *ended);
    // Exactly count bytes unless the deadline or the end comes first.
    std::vector<uint8_t> receive(size_t count, int timeoutMs, bool *ended = nullptr);

private:
    intptr_t socket_;
};

class PeerListener {
public:
    PeerListener(); // on 127.0.0.1, any free port; port() 0 when none
    ~PeerListener();
    PeerListener(const PeerListener &) = delete;
    PeerListener &operator=(const PeerListener &) = delete;

    uint16_t port() const { return port_; }
    // nullptr when no one connects within timeoutMs.
    std::unique_ptr<PeerConnection> accept(int timeoutMs);

private:
    intptr_t socket_ = -1;
    uint16_t port_ = 0;
};

// A connection to port on 127.0.0.1; nullptr when it is refused.
std::unique_ptr<PeerConnection> connectToLoopback(uint16_t port);

} // namespace mfcheck
