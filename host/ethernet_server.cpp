#include "ethernet_server.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace mfhost {

struct EthernetServer::Impl {
    QThread thread;
    // Lives on thread; parent of the listener and, through it, of the clients.
    QObject *context = nullptr;
    QTcpServer *listener = nullptr;
    QList<QTcpSocket *> clients; // touched on thread only
    std::atomic<quint16> port{0};
    std::atomic<int> clientCount{0};

    mutable std::mutex heldMutex;
    QByteArray held;

    // Runs f on the server thread and returns once it has run. Never called
    // from that thread.
    template <typename F>
    void onThread(F f)
    {
        QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
    }

    void keep(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        std::lock_guard lock(heldMutex);
        held.append(bytes);
    }

    void accept();
    void forget(QTcpSocket *socket);
};

void EthernetServer::Impl::accept()
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        clients.append(socket);
        clientCount = static_cast<int>(clients.size());
        QObject::connect(socket, &QTcpSocket::readyRead, context,
                         [this, socket] { keep(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, context,
                         [this, socket] { forget(socket); });
    }
}

void EthernetServer::Impl::forget(QTcpSocket *socket)
{
    // What arrived just before the peer closed is still received data.
    keep(socket->readAll());
    clients.removeAll(socket);
    clientCount = static_cast<int>(clients.size());
    socket->deleteLater();
}

EthernetServer::EthernetServer() : impl_(std::make_unique<Impl>())
{
    impl_->thread.setObjectName(QStringLiteral("EthernetServer"));
    impl_->thread.start();
    impl_->context = new QObject;
    impl_->context->moveToThread(&impl_->thread);
    Impl *impl = impl_.get();
    impl_->onThread([impl] {
        impl->listener = new QTcpServer(impl->context);
        QObject::connect(impl->listener, &QTcpServer::newConnection, impl->context,
                         [impl] { impl->accept(); });
    });
}

EthernetServer::~EthernetServer()
{
    Impl *impl = impl_.get();
    impl_->onThread([impl] { delete impl->context; });
    impl_->thread.quit();
    impl_->thread.wait();
}

bool EthernetServer::listen(quint16 port, const QHostAddress &address)
{
    bool ok = false;
    Impl *impl = impl_.get();
    impl_->onThread([impl, port, &address, &ok] {
        impl->listener->close();
        ok = impl->listener->listen(address, port);
        impl->port = ok ? impl->listener->serverPort() : quint16{0};
    });
    return ok;
}

quint16 EthernetServer::port() const { return impl_->port; }

void EthernetServer::close()
{
    Impl *impl = impl_.get();
    impl_->onThread([impl] {
        impl->listener->close();
        impl->port = 0;
        // disconnected may fire at once and edit the list.
        const QList<QTcpSocket *> clients = impl->clients;
        for (QTcpSocket *socket : clients)
            socket->disconnectFromHost();
    });
}

int EthernetServer::clientCount() const { return impl_->clientCount; }

void EthernetServer::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    Impl *impl = impl_.get();
    // Queued calls run in the order they were made: sends keep their order.
    QMetaObject::invokeMethod(
        impl_->context,
        [impl, bytes] {
            for (QTcpSocket *socket : impl->clients)
                socket->write(bytes);
        },
        Qt::QueuedConnection);
}

qsizetype EthernetServer::held() const
{
    std::lock_guard lock(impl_->heldMutex);
    return impl_->held.size();
}

QByteArray EthernetServer::peek(qsizetype max) const
{
    std::lock_guard lock(impl_->heldMutex);
    return impl_->held.left(max);
}

void EthernetServer::drop(qsizetype count)
{
    std::lock_guard lock(impl_->heldMutex);
    impl_->held.remove(0, std::min(count, static_cast<qsizetype>(impl_->held.size())));
}

void EthernetServer::clear()
{
    std::lock_guard lock(impl_->heldMutex);
    impl_->held.clear();
}

} // namespace mfhost
