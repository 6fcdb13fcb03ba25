#include "serial_ports.h"

namespace mfcheck {

const char *const kPortExample = "COM1,9600,8N1";

bool validPortSettings(const std::string &, std::string *error)
{
    *error = "the serial group does not run on Windows yet";
    return false;
}

} // namespace mfcheck
