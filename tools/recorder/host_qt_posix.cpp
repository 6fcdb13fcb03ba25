/*
 * Supplies a fixed text, since there is nothing to judge here.
 */
#include "platform.h"

namespace mfrecorder::platform {

std::string hostQtConventions()
{
    return "none to judge: a native build calls the host's ports as this platform's own C++";
}

} // namespace mfrecorder::platform
