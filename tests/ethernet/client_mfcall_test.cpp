// mfcall drives the client exports as a host without a Qt application
// object would: one process, calls joined with '+'.
#include "loopback_peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace mftest {
namespace {

std::string run(const std::string &calls)
{
    // The quotes keep both paths whole for the shell, while calls goes in as it stands, so a
    // caller quotes arguments with spaces itself. Standard error joins the output, so a stray
    // warning breaks the exact comparison.
    const std::string command =
        std::string("'") + MF_MFCALL_PATH + "' --library '" + MF_LIBRARY_PATH + "' " + calls + " 2>&1";
    // If popen fails the pointer is null: the loop is skipped, pclose is not called and the empty
    // result fails the caller's comparison.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char line[512];
    while (pipe && std::fgets(line, sizeof line, pipe.get()))
        output += line;
    return output;
}

TEST(MfcallClient, WithoutAConnectionTheDataCallsSaySo)
{
    EXPECT_EQ(run("readEthernet + CountsEthernet + ClearEthernet + writeEthernet 0102 2"),
              "readEthernet(buffer) = -1 (0xFFFFFFFF)\n"
              "CountsEthernet() = -1 (0xFFFFFFFF)\n"
              "ClearEthernet() = 0 (0x00000000)\n"
              "writeEthernet(0102, 2) = 0 (0x00000000)\n");
}

TEST(MfcallClient, ConnectsAndSendsTheBytesGiven)
{
    QByteArray received;
    LoopbackPeer peer([&](PeerLink &link) { received = link.receiveUntilClosed(); });
    const std::string port = std::to_string(peer.port());
    EXPECT_EQ(run("InitEthernet 127.0.0.1 " + port + " + writeEthernet '01 00 02 00' 4" +
                  " + CountsEthernet + readEthernet + ClearEthernet"),
              "InitEthernet(\"127.0.0.1\", " + port + ") = 1 (0x00000001)\n"
              "writeEthernet(01 00 02 00, 4) = 4 (0x00000004)\n"
              "CountsEthernet() = 0 (0x00000000)\n"
              "readEthernet(buffer) = 0 (0x00000000)\n"
              "ClearEthernet() = 1 (0x00000001)\n");
    peer.join();
    EXPECT_EQ(received, QByteArray("\x01\x00\x02\x00", 4));
}

} // namespace
} // namespace mftest
