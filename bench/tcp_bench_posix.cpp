/*
 * Carries the plain socket calls straight through to POSIX sockets, narrowing each Socket to its
 * int descriptor, and reads heap use from glibc's malloc statistics.
 */
#include "tcp_bench_platform.h"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace plain {

bool start() { return true; }

void noDelay(Socket s)
{
    const int one = 1;
    setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool sendAll(Socket s, const void *data, std::size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        // MSG_NOSIGNAL makes a broken connection return -1 here instead of raising SIGPIPE, which
        // would by default end the process.
        const ssize_t sent = send(static_cast<int>(s), p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

long receiveSome(Socket s, void *data, std::size_t n)
{
    return static_cast<long>(recv(static_cast<int>(s), data, n, 0));
}

long waiting(Socket s)
{
    int n = 0;
    return ioctl(static_cast<int>(s), FIONREAD, &n) == 0 ? n : -1;
}

void shutdownBoth(Socket s) { shutdown(static_cast<int>(s), SHUT_RDWR); }

long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // uordblks leaves out large blocks that malloc maps separately; hblkhd adds them.
    return static_cast<long>(m.uordblks + m.hblkhd);
}

} // namespace plain
