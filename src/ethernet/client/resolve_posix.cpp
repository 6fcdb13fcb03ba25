/*
 * Asks getaddrinfo for the host's addresses and returns them as numeric text; a failed lookup
 * gives an empty list.
 */
#include "ethernet/client/resolve.h"

#include <netdb.h>
#include <sys/socket.h>

namespace mf {

std::vector<std::string> systemLookup(const char *host, bool numericOnly)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without one socket type, an address could come back once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo *found = nullptr;
    std::vector<std::string> addresses;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        // NI_NUMERICHOST keeps this from looking up a name for the address.
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

} // namespace mf
