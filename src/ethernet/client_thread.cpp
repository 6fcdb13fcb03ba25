#include "ethernet/client_socket.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>

namespace mf {

void ensureEventDispatcher()
{
    // Without an application object a QEventLoop creates nothing and only
    // complains; the socket then stays with the caller, who pumps it.
    if (QCoreApplication::instance() && !QAbstractEventDispatcher::instance()) {
        const QEventLoop creatorOfTheDispatcher;
    }
}

bool servicedElsewhere(const QTcpSocket *socket)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    QThread *appThread = app->thread();
    return socket->thread() == appThread && QThread::currentThread() != appThread;
}

void leaveWithoutThread(QTcpSocket *socket) { socket->moveToThread(nullptr); }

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

void pumpSocket(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->flush();
    socket->waitForReadyRead(0);
}

void releaseSocket(QTcpSocket *socket)
{
    if (!servicedElsewhere(socket)) {
        if (!socket->thread())
            socket->moveToThread(QThread::currentThread());
        socket->flush();
        delete socket;
        return;
    }
    // The application object as the call's receiver: a socket must not be
    // deleted while it is itself delivering the call.
    runPosted(QCoreApplication::instance(), [socket] {
        socket->flush();
        delete socket;
        return 0;
    });
}

} // namespace mf
