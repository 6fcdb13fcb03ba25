// Private to the library: the client connection's one pointer and the means
// of reaching the socket on the thread that owns it.
#ifndef MF_ETHERNET_CLIENT_SOCKET_H
#define MF_ETHERNET_CLIENT_SOCKET_H

#include <QCoreApplication>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <utility>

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

// What a blocking queued call carries to the other thread. Qt's mutex and
// semaphore do the handing over, but out of sight of the memory model's
// happens-before as a race detector sees it: handed_ orders the copy Qt
// makes here before its use there, done orders the result and Qt's freeing
// of that copy (on the caller's side, before invokeMethod returns) after it.
template <typename Op>
class BlockingCall {
public:
    using Result = decltype(std::declval<Op &>()());

    BlockingCall(Op &op, Result &result, std::atomic<bool> &done)
        : op_(&op), result_(&result), done_(&done)
    {
        handed_.store(true, std::memory_order_release);
    }
    BlockingCall(const BlockingCall &other)
        : op_(other.op_), result_(other.result_), done_(other.done_)
    {
        handed_.store(true, std::memory_order_release);
    }
    ~BlockingCall() { (void)done_->load(std::memory_order_acquire); }
    BlockingCall &operator=(const BlockingCall &) = delete;

    void operator()() const
    {
        (void)handed_.load(std::memory_order_acquire);
        *result_ = (*op_)();
        done_->store(true, std::memory_order_release);
    }

private:
    Op *op_;
    Result *result_;
    std::atomic<bool> *done_;
    std::atomic<bool> handed_{false};
};

// Runs op on context's thread, which is another than the caller's and runs
// an event loop, and returns its result once it has run.
template <typename Op>
auto runBlocking(QObject *context, Op op) -> decltype(op())
{
    decltype(op()) result{};
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(context, BlockingCall<Op>(op, result, done),
                              Qt::BlockingQueuedConnection);
    (void)done.load(std::memory_order_acquire);
    return result;
}

// Runs op on the socket's own thread, after a pump, and returns its result:
// a blocking queued call onto the application thread, or a direct call when
// the socket is the caller's to drive. A blocking call from the socket's own
// thread would deadlock, one to a thread that has ended would never return.
template <typename Op>
auto onSocketThread(QTcpSocket *socket, Op op) -> decltype(op())
{
    auto pumped = [socket, &op] {
        pumpSocket(socket);
        return op();
    };
    if (servicedElsewhere(socket))
        return runBlocking(socket, pumped);
    const TakenByCaller taken(socket);
    return pumped();
}

// Closes and destroys a socket that InitEthernet replaces, on its own thread,
// so that the old peer sees the connection end.
void releaseSocket(QTcpSocket *socket);

} // namespace mf

#endif
