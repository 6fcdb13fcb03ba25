#include "MacroFunction.h"
#include "ethernet/client_socket.h"
#include "ethernet/resolve.h"

#include <memory>

namespace mf {

ClientSocket *clientSocket = nullptr;

} // namespace mf

namespace {

// The one wait of InitEthernet: the name's lookup and the connection both.
constexpr std::chrono::milliseconds kConnectWait{100};

uint16_t portNumber(int32_t port)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFFu);
}

} // namespace

extern "C" {

int32_t InitEthernet(const char *host, int32_t port)
{
    const mf::Deadline deadline = std::chrono::steady_clock::now() + kConnectWait;
    auto fresh = std::make_unique<mf::ClientSocket>();
    // The old connection goes first: devices often take only a few.
    if (mf::clientSocket)
        mf::releaseSocket(mf::clientSocket);
    mf::clientSocket = fresh.release();

    // Each of the name's addresses is tried in turn within the one wait.
    const mf::NativeSocket connected =
        mf::connectWithin(mf::addressesOf(host, deadline), portNumber(port), deadline);
    if (connected == mf::kNoSocket)
        return 0;
    // From here on the application thread's event loop services it.
    mf::handOver(mf::clientSocket, connected);
    return 1;
}

} // extern "C"
