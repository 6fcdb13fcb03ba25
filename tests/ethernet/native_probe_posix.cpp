/*
 * Checks socket and descriptor state through Linux system calls, and makes plain listeners and
 * connections for the tests. Sockets opened here carry SOCK_CLOEXEC, so they don't show up in the
 * set that inheritedByChildren builds from /proc/self/fd. A listener from listenOn is what
 * acceptOne waits on, and resetAndClose can end the accepted connection abruptly.
 */
#include "native_probe.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace mftest {

// A failed query also gives false.
bool sendsAtOnce(std::intptr_t socket)
{
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 &&
           on != 0;
}

// Every descriptor that an exec keeps open.
std::set<std::intptr_t> inheritedByChildren()
{
    std::set<std::intptr_t> kept;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return kept;
    // Listing the directory opens a descriptor of its own, which must not be counted.
    const int own = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        // atoi turns "." and ".." into 0, which would pass for standard input without the check on
        // the dot.
        if (entry->d_name[0] == '.' || fd == own)
            continue;
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
            kept.insert(fd);
    }
    closedir(dir);
    return kept;
}

std::intptr_t listenOn(const char *address, uint16_t &port)
{
    sockaddr_storage storage{};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    const bool six = std::strchr(address, ':') != nullptr;
    socklen_t size = six ? sizeof *v6 : sizeof *v4;
    if (six) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        inet_pton(AF_INET6, address, &v6->sin6_addr);
    } else {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        inet_pton(AF_INET, address, &v4->sin_addr);
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    auto *at = reinterpret_cast<sockaddr *>(&storage);
    // IPV6_V6ONLY has to be set before bind. getsockname then overwrites storage with the bound
    // address, so a request for port 0 yields the port the system chose.
    if (fd < 0 || (six && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) ||
        bind(fd, at, size) != 0 || listen(fd, 8) != 0 || getsockname(fd, at, &size) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(six ? v6->sin6_port : v4->sin_port);
    return fd;
}

std::intptr_t acceptOne(std::intptr_t listener)
{
    pollfd p{static_cast<int>(listener), POLLIN, 0};
    // poll gives 0 at the timeout and -1 on failure; both end here.
    if (poll(&p, 1, 10000) != 1)
        return -1;
    return accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void resetAndClose(std::intptr_t socket)
{
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset instead
    // of the normal end.
    const linger now{1, 0};
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(static_cast<int>(socket));
}

} // namespace mftest
