// Private to the library: the client connection, which the library keeps
// between calls, and the one pointer to the current one.
#ifndef MF_ETHERNET_CLIENT_CONNECTION_H
#define MF_ETHERNET_CLIENT_CONNECTION_H

#include "ethernet/client/native.h"
#include "ethernet/client/unsent_bytes.h"

namespace mf {

// One TCP connection on a system socket: received bytes wait in the
// system's own buffer until a call takes them; bytes that writeEthernet
// accepted and the system has not taken yet wait in unsent_. A connection
// that never connected has no descriptor and sends and receives nothing.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Takes over a connected descriptor.
    void adopt(NativeSocket descriptor) { descriptor_ = descriptor; }
    NativeSocket descriptor() const { return descriptor_; }
    bool connected() const { return descriptor_ != kNoSocket; }

    // True once a send found the connection broken: nothing more is sent.
    bool sendingBroken() const { return sendingBroken_; }

    // What writeEthernet accepted and the system has not taken yet.
    UnsentBytes &unsent() { return unsent_; }
    const UnsentBytes &unsent() const { return unsent_; }

    // Offers the system what it takes now of unsent(). Result: the bytes it
    // took; a broken connection drops them all and is marked so.
    int64_t sendUnsent();

    // Sends what the system takes now of n bytes. Result: the bytes it took;
    // a broken connection is marked so and takes none.
    int64_t sendDirect(const char *data, int64_t n);

    // Takes and drops up to limit received bytes. false once the peer has
    // ended its side or the connection broke.
    bool dropReceived(int64_t limit);

private:
    void breakSending();

    NativeSocket descriptor_ = kNoSocket;
    UnsentBytes unsent_;
    bool sendingBroken_ = false;
};

// The current client connection: null until the first InitEthernet,
// replaced by every later one. The library's only state between calls.
extern Connection *clientSocket;

} // namespace mf

#endif
