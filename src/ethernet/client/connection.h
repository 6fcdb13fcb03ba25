// Private to the library: the client connection, which the library keeps
// between calls, and the one pointer to the current one.
#ifndef MF_ETHERNET_CLIENT_CONNECTION_H
#define MF_ETHERNET_CLIENT_CONNECTION_H

#include "ethernet/client/native.h"
#include "ethernet/client/unsent_bytes.h"

namespace mf {

// What a replaced connection asks of its socket on its way to its end (see
// ReplacedConnection): a Connection, or a test's stand-in without one.
class Link {
public:
    virtual ~Link() = default;
    virtual NativeSocket descriptor() const = 0;
    virtual bool broken() const = 0;
    virtual bool inherited() const = 0;
    virtual int64_t held() const = 0;
    virtual void endWrites() = 0;
    virtual int64_t push(int64_t budget) = 0;
    virtual bool drop(int64_t limit) const = 0;
    virtual void dropArrived() const = 0;
    virtual void shut() = 0;
    virtual void resetAtClose() = 0;
};

// One TCP connection on a system socket: received bytes wait in the
// system's own buffer until a call takes them; bytes that a write gave and
// the system has not taken yet are held here. A connection that never
// connected has no descriptor and sends and receives nothing.
class Connection final : public Link {
public:
    // No limit on what a push offers.
    static constexpr int64_t kAll = INT64_MAX;
    // What one hold of the courier's lock offers, or takes in and drops,
    // of one connection at most: a peer that reads fast must not keep the
    // lock from the calls, and InitEthernet from its 100 ms.
    static constexpr int64_t kPerHold = 256 * 1024;

    enum class Written {
        Refused, // nothing sent: no room within the bound, or no memory
        Sent,    // all with the system, or dropped by a connection that sends no more
        Held,    // the rest held for a later push
    };

    Connection() = default;
    ~Connection() override;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Takes over a connected descriptor.
    void adopt(NativeSocket descriptor) { descriptor_ = descriptor; }
    NativeSocket descriptor() const override { return descriptor_; }
    bool connected() const { return descriptor_ != kNoSocket; }
    // Connected and no send has found it broken: bytes still go out.
    bool sends() const { return connected() && !broken_; }
    bool broken() const override { return broken_; }

    // Bytes held for a later push.
    int64_t held() const override { return unsent_.size(); }

    // Sends n bytes (n > 0) after those held: what the system takes now,
    // the rest held. Refused when bytes are held already and n exceeds room,
    // when nothing is held and the system takes none of n > room, or when
    // no memory can be had for them. What the system takes is never held,
    // so a write it has begun to take keeps its rest even beyond room.
    Written write(const char *data, int64_t n, int64_t room);
    // Offers the system up to budget of the held bytes. Result: bytes taken.
    int64_t push(int64_t budget) override;
    // Takes no more writes: the room kept for the next one goes.
    void endWrites() override { unsent_.releaseRoom(false); }
    // Ends the sending direction: the peer reads what was sent, then the end.
    void shut() override { shutSending(descriptor_); }
    // Makes the coming close a reset.
    void resetAtClose() override { resetOnClose(descriptor_); }

    // Takes up to n received bytes into data; 0 when none wait, -1 at the
    // peer's end or when broken.
    int64_t receive(char *data, int64_t n) const;
    // Received bytes waiting.
    int64_t waiting() const;
    // Takes and drops up to limit received bytes, never more. false once
    // the peer has ended its side or the connection broke.
    bool drop(int64_t limit) const override;
    // Drops what has arrived by now; bytes that come meanwhile stay.
    void dropArrived() const override;

    // In a child after fork: the socket is the parent's too. What is held
    // is the parent's to send; replaced, the connection sends what this
    // process wrote on it and then only closes its descriptor.
    void inherit();
    bool inherited() const override { return inherited_; }

private:
    int64_t sendNow(const char *data, int64_t n);

    NativeSocket descriptor_ = kNoSocket;
    UnsentBytes unsent_;
    bool broken_ = false;
    bool inherited_ = false;
};

// The current client connection: null until the first InitEthernet,
// replaced by every later one. The library's only state between calls.
extern Connection *clientSocket;

// For tests only: run by InitEthernet once the connection it replaces has
// been handed over, before the new one connects.
extern void (*afterReplacing)();

} // namespace mf

#endif
