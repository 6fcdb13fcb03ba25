// A TCP peer on 127.0.0.1 for the client-connection tests: it accepts one
// connection on a thread of its own and runs a script on it with Qt's
// blocking socket calls, so it needs no event loop. Every wait has a
// deadline and stops early when the peer is being destroyed.
#ifndef MF_TESTS_LOOPBACK_PEER_H
#define MF_TESTS_LOOPBACK_PEER_H

#include <QByteArray>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace mftest {

// The accepted connection, as a script sees it.
class PeerLink {
public:
    PeerLink(QTcpSocket &socket, const std::atomic<bool> &stopping)
        : socket_(socket), stopping_(stopping) {}

    // Exactly n bytes from the library; fewer when it closes, at the
    // deadline or when the peer stops.
    QByteArray receive(qint64 n, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything the library sends until it closes or limit passes.
    QByteArray receiveUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Sends bytes; false when not all of them reached the kernel in time.
    bool send(const QByteArray &bytes);
    // Echoes what arrives until the library closes or the peer stops.
    // Result: the number of bytes echoed.
    qint64 echo(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // True once the library has closed its end within limit.
    bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void close() { socket_.close(); }

private:
    bool over(std::chrono::steady_clock::time_point deadline) const;

    QTcpSocket &socket_;
    const std::atomic<bool> &stopping_;
};

class LoopbackPeer {
public:
    using Script = std::function<void(PeerLink &)>;

    // Listens on 127.0.0.1 at a free port before it returns; the script runs
    // once a connection is accepted (within 10 s).
    explicit LoopbackPeer(Script script);
    // Stops the script's waits and joins the thread.
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    uint16_t port() const { return port_; }
    // Waits for the script to end. The script's results may be read after.
    void join();
    bool accepted() const { return accepted_; }

private:
    void serve(const Script &script, std::function<void(uint16_t)> listening);

    std::atomic<bool> stopping_{false};
    std::atomic<bool> accepted_{false};
    uint16_t port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
uint16_t refusingPort();

} // namespace mftest

#endif
