// Private to the library: the client connection's one pointer and the means
// of reaching the socket on the thread that owns it.
#ifndef MF_ETHERNET_CLIENT_SOCKET_H
#define MF_ETHERNET_CLIENT_SOCKET_H

#include "ethernet/posted_call.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

namespace mf {

// The current client socket: null until the first InitEthernet, replaced by
// every later one. The library's only state between calls.
extern QTcpSocket *clientSocket;

// Gives the calling thread a Qt event dispatcher when an application object
// exists and the thread has none yet. A socket created on a thread without
// one gets no socket notifiers, and keeps none after moving to the
// application thread: it would never be serviced there.
void ensureEventDispatcher();

// True when the application thread's event loop services socket and the
// caller is another thread: socket operations must then run on that thread.
bool servicedElsewhere(const QTcpSocket *socket);

// Sends what the socket has queued and takes in what has reached the
// machine, without waiting: a call then sees bytes the event loop has not
// got to yet, and a socket that no event loop services still moves.
void pumpSocket(QTcpSocket *socket);

// Without an application object a connected socket belongs to no thread,
// and each call takes it onto the calling one for its duration: the socket
// signals its own members, and those signals must not be queued to a
// thread that may have ended.
void leaveWithoutThread(QTcpSocket *socket);

class TakenByCaller {
public:
    explicit TakenByCaller(QTcpSocket *socket);
    ~TakenByCaller();
    TakenByCaller(const TakenByCaller &) = delete;
    TakenByCaller &operator=(const TakenByCaller &) = delete;

private:
    QTcpSocket *taken_;
};

// Runs op on the socket's own thread, after a pump, and returns its result:
// a posted call onto the application thread that the caller waits for, or a
// direct call when the socket is the caller's to drive. Waiting for a call
// posted to the caller's own thread would never end, nor would one to a
// thread that has ended.
template <typename Op>
auto onSocketThread(QTcpSocket *socket, Op op) -> decltype(op())
{
    auto pumped = [socket, &op] {
        pumpSocket(socket);
        return op();
    };
    if (servicedElsewhere(socket))
        return runPosted(socket, pumped);
    const TakenByCaller taken(socket);
    return pumped();
}

// Closes and destroys a socket that InitEthernet replaces, on its own thread,
// so that the old peer sees the connection end.
void releaseSocket(QTcpSocket *socket);

} // namespace mf

#endif
