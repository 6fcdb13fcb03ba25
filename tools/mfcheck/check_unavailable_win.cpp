// The serial group needs port objects of the host's Qt in this process: on
// Windows the command loads no Qt of its own, so that the library binds to
// the host's.
#include "checks.h"

namespace mfcheck {

void checkSerial(const Context &, Group &group)
{
    group.skip("the serial group does not run on Windows yet");
}

} // namespace mfcheck
