#include "ethernet/client_socket.h"

#include <QAbstractEventDispatcher>
#include <QTimerEvent>

#include <memory>

namespace mf {

namespace {

// How often a retiring connection is looked at.
constexpr int kDrainTickMs = 10;
// How often what the system did not take is offered again.
constexpr int kSendTickMs = 2;

const QCoreApplication *application() { return QCoreApplication::instance(); }

class AdoptTask : public PostedTask {
public:
    AdoptTask(ClientSocket *socket, NativeSocket descriptor)
        : socket_(socket), descriptor_(descriptor) {}
    // Undelivered (the application shutting down): the descriptor is ours.
    ~AdoptTask() override
    {
        if (descriptor_ != kNoSocket)
            closeNative(descriptor_);
    }

protected:
    void run() override
    {
        socket_->adopt(descriptor_);
        descriptor_ = kNoSocket;
    }

private:
    ClientSocket *socket_;
    NativeSocket descriptor_;
};

} // namespace

void ClientSocket::adopt(NativeSocket descriptor)
{
    using Descriptor = decltype(socketDescriptor());
    if (!setSocketDescriptor(static_cast<Descriptor>(descriptor), ConnectedState, ReadWrite))
        closeNative(descriptor);
}

// Qt hands over every event of a type it registered for an application,
// and nobody but the library posts events to this socket. Qt reads the
// type, not this code: the event was made on the caller's thread, and
// deliver() is what orders that before the reading here.
void ClientSocket::customEvent(QEvent *e) { static_cast<PostedTask *>(e)->deliver(); }

void ClientSocket::send(const char *data, qint64 n)
{
    if (unsent() == 0) {
        queue_.clear();
        queueFrom_ = 0;
        const int64_t sent = state() == ConnectedState ? sendSome(socketDescriptor(), data, n) : -1;
        if (sent < 0)
            return;
        data += sent;
        n -= sent;
    }
    if (n == 0)
        return;
    queue_.append(data, static_cast<int>(n));
    // Without an event loop here, the caller's next call sends more.
    if (!sendTimer_ && QAbstractEventDispatcher::instance(thread()))
        sendTimer_ = startTimer(kSendTickMs);
}

void ClientSocket::sendQueued()
{
    if (unsent() == 0)
        return;
    const int64_t sent = state() == ConnectedState
        ? sendSome(socketDescriptor(), queue_.constData() + queueFrom_, unsent())
        : -1;
    if (sent < 0) {
        queue_.clear();
        queueFrom_ = 0;
        return;
    }
    queueFrom_ += static_cast<int>(sent);
    // Sent bytes go in large steps, not one copy per send.
    if (queueFrom_ > (1 << 20) && queueFrom_ > unsent()) {
        queue_.remove(0, queueFrom_);
        queueFrom_ = 0;
    }
}

bool ClientSocket::retire()
{
    if (state() != ConnectedState)
        return true;
    sendQueued();
    unsent_ = unsent();
    if (unsent_ == 0) {
        // The system has it all and sends it before the end that closing
        // the socket makes; only unread bytes would turn that end into a
        // reset.
        waitForReadyRead(0);
        readAll();
        return true;
    }
    lastProgress_ = Clock::now();
    drainTimer_ = startTimer(kDrainTickMs);
    return false;
}

void ClientSocket::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == sendTimer_) {
        sendQueued();
        if (unsent() == 0) {
            killTimer(sendTimer_);
            sendTimer_ = 0;
        }
        return;
    }
    if (e->timerId() != drainTimer_) {
        QTcpSocket::timerEvent(e);
        return;
    }
    if (drain())
        return;
    killTimer(drainTimer_);
    drainTimer_ = 0;
    deleteLater();
}

// What arrives is nobody's now, and it is read and dropped: a peer that
// waits to send before it reads on would otherwise wait for ever, and
// unread bytes would make the system reset the connection at its close.
bool ClientSocket::drain()
{
    if (isReadable())
        readAll();
    if (state() != ConnectedState)
        return false;
    sendQueued();
    const qint64 unsent = this->unsent();
    if (unsent < unsent_) {
        unsent_ = unsent;
        lastProgress_ = Clock::now();
    }
    if (unsent == 0 && !shut_)
        shutSending();
    if (Clock::now() - lastProgress_ < kGiveUp)
        return true;
    // Once all is with the system it delivers the rest after the close too.
    if (!shut_)
        resetOnClose(static_cast<NativeSocket>(socketDescriptor()));
    abort();
    return false;
}

// All is with the system, which sends it before the end; the socket closes
// when the peer has seen the end and closes too, or after kGiveUp.
void ClientSocket::shutSending()
{
    mf::shutSending(static_cast<NativeSocket>(socketDescriptor()));
    shut_ = true;
    lastProgress_ = Clock::now();
}

bool servicedElsewhere(const QTcpSocket *socket)
{
    const QCoreApplication *app = application();
    if (!app)
        return false;
    QThread *appThread = app->thread();
    return socket->thread() == appThread && QThread::currentThread() != appThread;
}

TakenByCaller::TakenByCaller(QTcpSocket *socket)
    : taken_(socket->thread() ? nullptr : socket)
{
    if (taken_)
        taken_->moveToThread(QThread::currentThread());
}

TakenByCaller::~TakenByCaller()
{
    if (taken_)
        taken_->moveToThread(nullptr);
}

void pumpSocket(ClientSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->sendQueued();
    socket->waitForReadyRead(0);
}

void handOver(ClientSocket *socket, NativeSocket descriptor)
{
    const QCoreApplication *app = application();
    if (!app) {
        socket->adopt(descriptor);
        socket->moveToThread(nullptr);
        return;
    }
    QThread *appThread = app->thread();
    if (QThread::currentThread() == appThread) {
        socket->adopt(descriptor);
        return;
    }
    // Moved while it has no notifiers yet: a move re-registers each one
    // through an event that stays queued on the thread it leaves.
    socket->moveToThread(appThread);
    postTask(socket, std::make_unique<AdoptTask>(socket, descriptor));
}

void releaseSocket(ClientSocket *socket)
{
    // Waiting for this much keeps the old connection first to go, as
    // devices that take one connection at a time need; the rest of a
    // retirement goes on without the caller.
    if (servicedElsewhere(socket)) {
        runPosted(socket, [socket] {
            // The socket is delivering this very call: it must outlive it.
            if (socket->retire())
                socket->deleteLater();
            return 0;
        });
        return;
    }
    const QCoreApplication *app = application();
    if (app && socket->thread() == app->thread()) {
        if (socket->retire())
            delete socket;
        return;
    }
    // No event loop services it after this call: what the system takes now
    // is all that is sent.
    if (!socket->thread())
        socket->moveToThread(QThread::currentThread());
    socket->sendQueued();
    delete socket;
}

} // namespace mf
