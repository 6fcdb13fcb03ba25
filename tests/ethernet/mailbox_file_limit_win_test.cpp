// ServerwriteEthernet where the file can take fewer bytes than it is given,
// on Windows: the program runs under file_limit_wine.sh, which limits the
// size of every file it writes (a full disk cannot be made in Wine), and
// says how much in MF_FILE_LIMIT.
#include "ethernet/mailbox_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace mftest;

TEST(MailboxFileLimit, AWriteThatTheFileCannotTakeWhollyGivesMinusOneWithoutRaisingTheRequest)
{
    const char *limit = std::getenv("MF_FILE_LIMIT");
    ASSERT_NE(limit, nullptr) << "runs under file_limit_wine.sh only";
    ASSERT_LT(std::atol(limit), CutWrite::kLength);
    const TemporaryCurrentDir dir;
    const CutWrite cut = writeMoreThanTheFileTakes();
    EXPECT_EQ(cut.result, -1);
    EXPECT_EQ(cut.word, CutWrite::kWordBefore) << "writeRequest was raised";
    // The wait alone lasts at least 2.01 s.
    EXPECT_LT(cut.elapsedMs, 2010);
}

} // namespace
