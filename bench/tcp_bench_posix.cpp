/*
 * Implements the benchmark's loopback helpers with plain POSIX socket calls, a Socket holding the
 * file descriptor itself. The echo peers listen, accept, receive and send through them, while the
 * comparison client connects, exchanges bytes and asks for the waiting count. Sockets stay in
 * blocking mode, and whoever obtains one must end it with closeSocket.
 */
#include "tcp_bench_platform.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plain {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

bool start() { return true; }

Socket listenLoopback(uint16_t &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), size) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0) {
        close(fd);
        return kNone;
    }
    // bind was given port 0, so the kernel chose one, and getsockname has written it into a.
    port = ntohs(a.sin_port);
    return fd;
}

Socket acceptOne(Socket listener)
{
    const int fd = accept(static_cast<int>(listener), nullptr, nullptr);
    return fd < 0 ? kNone : fd;
}

void noDelay(Socket s)
{
    const int one = 1;
    setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Socket connectLoopback(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return kNone;
    }
    noDelay(fd);
    return fd;
}

bool sendAll(Socket s, const void *data, std::size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        // MSG_NOSIGNAL makes a broken connection an error here instead of a SIGPIPE that would end
        // the process. A partial send loops: 40 of 64 bytes taken leaves 24.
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

void closeSocket(Socket s) { close(static_cast<int>(s)); }

long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // hblkhd adds the blocks malloc maps separately, which uordblks leaves out.
    return static_cast<long>(m.uordblks + m.hblkhd);
}

} // namespace plain
