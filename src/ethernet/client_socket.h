// Private to the library: the client connection's one pointer and the means
// of reaching the socket on the thread that owns it.
#ifndef MF_ETHERNET_CLIENT_SOCKET_H
#define MF_ETHERNET_CLIENT_SOCKET_H

#include <QCoreApplication>
#include <QMetaObject>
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

// Sends what the socket has queued and takes in what has arrived, without
// waiting. For a socket that no running event loop services for the caller.
void pumpSocket(QTcpSocket *socket);

// Runs op on the socket's own thread and returns its result: a blocking
// queued call onto the application thread, or a direct call (after a pump)
// when the socket is the caller's to drive. A blocking call from the
// socket's own thread would deadlock, one to a thread that has ended would
// never return.
template <typename Op>
auto onSocketThread(QTcpSocket *socket, Op op) -> decltype(op())
{
    if (!servicedElsewhere(socket)) {
        pumpSocket(socket);
        return op();
    }
    decltype(op()) result{};
    QMetaObject::invokeMethod(
        socket, [&result, &op] { result = op(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Closes and destroys a socket that InitEthernet replaces, on its own thread,
// so that the old peer sees the connection end.
void releaseSocket(QTcpSocket *socket);

} // namespace mf

#endif
