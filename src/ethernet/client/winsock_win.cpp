#include "ethernet/client/winsock_win.h"

#include <winsock2.h>

namespace mf {

bool StartOnSuccess::started()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (!started_)
        started_ = start_() == 0;
    return started_;
}

bool winsockStarted()
{
    // Never destroyed: the courier's thread may use it while the process exits.
    static StartOnSuccess *const winsock = new StartOnSuccess([] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data);
    });
    return winsock->started();
}

// Windows before 7 SP1 refuses the flag that makes a socket uninheritable
// from its creation: there the flag is cleared right after, and only a
// child started in between inherits the socket.
std::uintptr_t uninheritableSocket(int family, int type, int protocol)
{
    SOCKET s = WSASocketW(family, type, protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET && WSAGetLastError() == WSAEINVAL)
        s = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (s != INVALID_SOCKET)
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

bool sendErrorPasses(int error)
{
    // WSAENOBUFS: the system is short of buffers for a moment;
    // WSAEINPROGRESS: another Winsock call of the process blocks for now.
    return error == WSAEWOULDBLOCK || error == WSAENOBUFS || error == WSAEINPROGRESS;
}

} // namespace mf
