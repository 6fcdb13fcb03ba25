// Private to the library: the client connection's one pointer, the socket
// class behind it and the means of reaching the socket on the thread that
// owns it.
#ifndef MF_ETHERNET_CLIENT_SOCKET_H
#define MF_ETHERNET_CLIENT_SOCKET_H

#include "ethernet/client_native.h"
#include "ethernet/posted_call.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>

#include <chrono>

namespace mf {

// A QTcpSocket that runs the library's posted tasks as its own events and
// that, once replaced, delivers what it still holds before it closes.
//
// It sends on its descriptor itself and keeps what the system does not take
// at once: Qt 4.8's Windows sockets resend from past the end of their
// buffer after the system took part of a block, and the peer gets bytes
// that were never written. Qt receives as usual.
class ClientSocket : public QTcpSocket {
public:
    ClientSocket() = default;

    // Takes over a connected descriptor, on the socket's own thread: the
    // socket's notifiers belong to the thread that makes them.
    void adopt(NativeSocket descriptor);

    // Queues n bytes for sending and sends what the system takes now.
    void send(const char *data, qint64 n);
    // Sends what the system takes now of what is queued.
    void sendQueued();
    // Bytes queued and not yet taken by the system.
    qint64 unsent() const { return queue_.size() - queueFrom_; }

    // Sends what is queued, then closes: true when it is closed already and
    // may be deleted; otherwise it deletes itself later, on its own thread,
    // once all has gone or a peer took nothing for kGiveUp.
    bool retire();

    static constexpr std::chrono::seconds kGiveUp{10};

protected:
    void customEvent(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    using Clock = std::chrono::steady_clock;

    // One look at a retiring connection: false once it is over.
    bool drain();
    void shutSending();

    // queue_ from queueFrom_ on: what the system has not taken yet.
    QByteArray queue_;
    int queueFrom_ = 0;
    int sendTimer_ = 0;

    int drainTimer_ = 0;
    qint64 unsent_ = 0;
    Clock::time_point lastProgress_;
    bool shut_ = false;
};

// The current client socket: null until the first InitEthernet, replaced by
// every later one. The library's only state between calls.
extern ClientSocket *clientSocket;

// True when the application thread's event loop services socket and the
// caller is another thread: socket operations must then run on that thread.
bool servicedElsewhere(const QTcpSocket *socket);

// Sends what the socket has queued and takes in what has reached the
// machine, without waiting: a call then sees bytes the event loop has not
// got to yet, and a socket that no event loop services still moves.
void pumpSocket(ClientSocket *socket);

// Makes socket, connected on descriptor, the one the application thread
// services; without an application object it belongs to no thread, and
// each call takes it onto the calling one.
void handOver(ClientSocket *socket, NativeSocket descriptor);

// Retires a socket that InitEthernet replaces, on its own thread when an
// event loop services it there: closed at once when nothing is left to
// send, else later, without the caller waiting for it.
void releaseSocket(ClientSocket *socket);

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
auto onSocketThread(ClientSocket *socket, Op op) -> decltype(op())
{
    auto pumped = [socket, op] {
        pumpSocket(socket);
        return op();
    };
    if (servicedElsewhere(socket))
        return runPosted(socket, pumped);
    const TakenByCaller taken(socket);
    return pumped();
}

} // namespace mf

#endif
