// Groups that need Qt's objects in this process: on Windows the command
// loads no Qt of its own, so that the library binds to the host's.
#include "checks.h"

namespace mfcheck {

void checkMailbox(const Context &, Group &group)
{
    group.skip("the mailbox group does not run on Windows yet");
}

void checkSerial(const Context &, Group &group)
{
    group.skip("the serial group does not run on Windows yet");
}

} // namespace mfcheck
