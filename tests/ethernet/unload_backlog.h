// What both unload tests do before they unload: a macro thread connects to
// the peer and leaves a backlog the peer has not taken yet, so that the
// library's own thread still has bytes to deliver after the unload.
#ifndef MF_TESTS_UNLOAD_BACKLOG_H
#define MF_TESTS_UNLOAD_BACKLOG_H

#include "raw_peer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace mftest {

constexpr size_t kUnloadBacklog = 8u << 20;

// Init and Write are the resolved InitEthernet and writeEthernet.
template <typename Init, typename Write>
void leaveBacklog(Init init, Write write, RawPeer &peer)
{
    std::thread macro([&] {
        ASSERT_EQ(init("127.0.0.1", peer.port()), 1);
        peer.accept();
        const std::string bytes(1 << 20, 'b');
        for (size_t sent = 0; sent < kUnloadBacklog; sent += bytes.size())
            ASSERT_EQ(write(reinterpret_cast<const uint8_t *>(bytes.data()), 1 << 20), 1 << 20);
    });
    macro.join();
}

} // namespace mftest

#endif
