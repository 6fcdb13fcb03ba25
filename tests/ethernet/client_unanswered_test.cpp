// A listener that never answers: InitEthernet waits its whole 100 ms.
#include "client_support.h"
#include "full_backlog_posix.h"

namespace mftest {
namespace {

using namespace std::chrono;

class UnansweredConnection : public AsHost {};

TEST_F(UnansweredConnection, InitEthernetGivesUpAfterItsWait)
{
    FullBacklogListener listener;
    if (!listener.full())
        GTEST_SKIP() << "the kernel answered every connection to a full backlog";
    runAsHost([&] {
        const auto start = steady_clock::now();
        EXPECT_EQ(InitEthernet("127.0.0.1", listener.port()), 0);
        const auto waited = steady_clock::now() - start;
        EXPECT_GE(waited, milliseconds(99));
        EXPECT_LT(waited, seconds(2));

        const uint8_t five[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(writeEthernet(five, 5), 5);
        uint8_t buffer[1] = {0xEE};
        EXPECT_EQ(readEthernet(buffer), 0);
        EXPECT_EQ(CountsEthernet(), 0);
        EXPECT_EQ(ClearEthernet(), 1);
    });
}

} // namespace
} // namespace mftest
