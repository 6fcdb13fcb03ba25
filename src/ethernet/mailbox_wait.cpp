#include "MacroFunction.h"
#include "ethernet/mailbox_record.h"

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
        DELAY(kPauseMs);
        if (loadWord(record, offset) != kPending)
            return true;
    }
    return false;
}

} // namespace mf::mailbox
