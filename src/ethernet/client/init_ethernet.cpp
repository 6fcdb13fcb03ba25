#include "MacroFunction.h"
#include "ethernet/client/connection.h"
#include "ethernet/client/courier.h"
#include "ethernet/client/library_life.h"
#include "ethernet/client/resolve.h"
#include "frame/export_guard.h"

#include <new>

namespace {

// The one wait of InitEthernet: the name's lookup and the connection both.
constexpr std::chrono::milliseconds kConnectWait{100};

uint16_t portNumber(int32_t port)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFFu);
}

int32_t initEthernet(const char *host, int32_t port, mf::Deadline deadline)
{
    // The connection outlives this call, and so may the library's threads;
    // a fork from now on finds the courier ready for it.
    mf::pinLibrary();
    mf::Courier &courier = mf::Courier::instance();
    auto *fresh = new (std::nothrow) mf::Connection;
    if (!fresh)
        return 0;
    // The old connection is finished by the courier; nobody waits for it.
    courier.replace(fresh);
    if (mf::afterReplacing)
        mf::afterReplacing();

    // Each of the name's addresses is tried in turn within the one wait.
    const mf::NativeSocket connected =
        mf::connectWithin(mf::addressesOf(host, deadline), portNumber(port), deadline);
    if (connected == mf::kNoSocket)
        return 0;
    fresh->adopt(connected);
    return 1;
}

} // namespace

extern "C" {

int32_t InitEthernet(const char *host, int32_t port)
{
    const mf::Deadline deadline = mf::Clock::now() + kConnectWait;
    return mf::guarded(int32_t{0}, [&] { return initEthernet(host, port, deadline); });
}

} // extern "C"
