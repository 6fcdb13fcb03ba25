#include "ethernet/mailbox/mailbox_record.h"
#include "time/sleep/sleep.h"

namespace mf::mailbox {

namespace {

// 201 pauses of 10 ms: a host that has not answered in 2.01 s is taken as
// not answering at all.
constexpr int kTests = 201;
constexpr uint32_t kPauseMs = 10;

} // namespace

bool raiseAndWait(void *record, std::size_t offset)
{
    storeWord(record, offset, kPending);
    for (int test = 0; test < kTests; ++test) {
        // The pause itself, not the exported DELAY: a host that exports a
        // DELAY of its own must not shorten the wait.
        sleepMilliseconds(kPauseMs);
        if (loadWord(record, offset) != kPending)
            return true;
    }
    return false;
}

} // namespace mf::mailbox
