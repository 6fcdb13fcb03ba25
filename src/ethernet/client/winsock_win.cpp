/*
 * Runs WSAStartup on the first call and returns that same result ever after.
 */
#include "ethernet/client/winsock_win.h"

#include <winsock2.h>

namespace mf {

bool winsockStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

} // namespace mf
