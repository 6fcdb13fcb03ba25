/*
 * Makes sure Winsock is started, then turns getaddrinfo's answer into numeric text in the system's
 * order; if either step fails the list is empty.
 */
#include "ethernet/client/resolve.h"
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace mf {

std::vector<std::string> systemLookup(const char *host, bool numericOnly)
{
    std::vector<std::string> addresses;
    if (!winsockStarted())
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_NUMERICHOST a name fails at once instead of going to the resolver, so that call does
    // not block.
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), text, sizeof text,
                        nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

} // namespace mf
