// A peer on 127.0.0.1 on the system's sockets, driven from the test's own
// thread: it accepts one connection and reads or sends only when told, so the
// library's bytes can be left waiting for it. One file per platform for the
// socket calls (raw_peer_posix.cpp, raw_peer_win.cpp); the loops over them
// in raw_peer.cpp.
#ifndef MF_TESTS_RAW_PEER_H
#define MF_TESTS_RAW_PEER_H

#include "loopback.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace mftest {

class RawPeer {
public:
    // What receive gives when no more bytes will come.
    static constexpr int64_t kEnded = -1;  // the library closed its end
    static constexpr int64_t kBroken = -2; // a reset or another failure

    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    uint16_t port() const { return port_; }
    // Waits for the library's connection.
    void accept();
    // Sends all of bytes; false when the system took fewer.
    bool send(const std::string &bytes) const;

    // Reads until n bytes came or limit passes; the count read.
    size_t take(size_t n, std::chrono::milliseconds limit) const;
    // Reads until the bytes end with tail or limit passes; what it read.
    std::string readUntil(const std::string &tail, std::chrono::milliseconds limit) const;
    // Reads until the library's end; ended is false after a reset or at
    // the limit.
    std::string readToEnd(std::chrono::milliseconds limit, bool &ended) const;
    // Sends until stop or until the connection breaks.
    void sendUntil(const std::atomic<bool> &stop) const;
    // True once the connection has been reset or closed, within limit.
    bool waitEnded(std::chrono::milliseconds limit) const;

private:
    // One wait of at most slice and one read, appended to into: the count
    // read, 0 when nothing came, or kEnded / kBroken.
    int64_t receive(std::string &into, std::chrono::milliseconds slice) const;
    // One wait of at most slice for room and one send that does not block;
    // false once the connection broke.
    bool offer(const std::string &block, std::chrono::milliseconds slice) const;
    // One wait of at most slice; true when the connection was reset or closed.
    bool ended(std::chrono::milliseconds slice) const;

    std::intptr_t listener_ = -1;
    std::intptr_t accepted_ = -1;
    uint16_t port_ = 0;
};

} // namespace mftest

#endif
