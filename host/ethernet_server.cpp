#include "ethernet_server.h"

#include "ethernet_server_relay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mfhost {

namespace {

// QByteArray counts in int with Qt 4 and 5 and in qsizetype with Qt 6.
using ByteCount = decltype(QByteArray().size());

ByteCount atMostSizeOf(const QByteArray &bytes, qint64 count)
{
    return static_cast<ByteCount>(std::clamp<qint64>(count, 0, bytes.size()));
}

} // namespace

// Work for the server thread passes through tasks under mutex; a posted
// event only wakes the thread and carries nothing, so every hand-over is
// ordered by this mutex, which the thread sanitizer sees, rather than by Qt's
// own event queue, which it does not.
struct EthernetServer::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
    QObject *receiver = nullptr; // on the server thread; null outside its life

    std::atomic<quint16> port{0};
    std::atomic<int> clientCount{0};

    mutable std::mutex heldMutex;
    QByteArray held;

    // Touched on the server thread only.
    QEventLoop *loop = nullptr;
    QTcpServer *listener = nullptr;
    ServerRelay *relay = nullptr;
    QList<QTcpSocket *> clients;

    std::thread thread;

    void run();
    void runTasks();
    std::uint64_t post(std::function<void()> task);
    void call(std::function<void()> task);

    void keep(const QByteArray &bytes);
    void accept();
    void forget(QTcpSocket *socket);
};

void ServerRelay::receive()
{
    if (auto *socket = qobject_cast<QTcpSocket *>(sender()))
        handlers_.receive(socket);
}

void ServerRelay::forget()
{
    if (auto *socket = qobject_cast<QTcpSocket *>(sender()))
        handlers_.forget(socket);
}

void EthernetServer::Impl::run()
{
    // The loop first: with Qt 4, sockets made on a thread before its event
    // dispatcher exists never get read notifications.
    QEventLoop eventLoop;
    ServerRelay serverRelay({[this] { runTasks(); }, [this] { accept(); },
                             [this](QTcpSocket *socket) { keep(socket->readAll()); },
                             [this](QTcpSocket *socket) { forget(socket); }});
    QTcpServer server; // the clients are its children and go with it
    loop = &eventLoop;
    listener = &server;
    relay = &serverRelay;
    QObject::connect(&server, SIGNAL(newConnection()), &serverRelay, SLOT(accept()));
    {
        std::lock_guard lock(mutex);
        receiver = &serverRelay;
    }
    changed.notify_all();
    runTasks();
    eventLoop.exec();
    std::lock_guard lock(mutex);
    receiver = nullptr;
    clients.clear();
}

void EthernetServer::Impl::runTasks()
{
    std::unique_lock lock(mutex);
    while (!tasks.empty()) {
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
        ++done;
    }
    lock.unlock();
    changed.notify_all();
}

std::uint64_t EthernetServer::Impl::post(std::function<void()> task)
{
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
    return ++posted;
}

// Never called on the server thread itself.
void EthernetServer::Impl::call(std::function<void()> task)
{
    const std::uint64_t ticket = post(std::move(task));
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done >= ticket; });
}

// held never shares its storage with another array: an array shared across
// threads is freed inside Qt, out of the thread sanitizer's sight. So bytes
// go in and out as copies.
void EthernetServer::Impl::keep(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard lock(heldMutex);
    held.append(bytes.constData(), bytes.size());
}

void EthernetServer::Impl::accept()
{
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        clients.append(socket);
        clientCount = static_cast<int>(clients.size());
        QObject::connect(socket, SIGNAL(readyRead()), relay, SLOT(receive()));
        QObject::connect(socket, SIGNAL(disconnected()), relay, SLOT(forget()));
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
    Impl *impl = impl_.get();
    impl->thread = std::thread([impl] { impl->run(); });
    std::unique_lock lock(impl->mutex);
    impl->changed.wait(lock, [impl] { return impl->receiver != nullptr; });
}

EthernetServer::~EthernetServer()
{
    Impl *impl = impl_.get();
    impl->call([impl] { impl->loop->quit(); });
    impl->thread.join();
}

bool EthernetServer::listen(quint16 port, const QHostAddress &address)
{
    bool ok = false;
    Impl *impl = impl_.get();
    impl->call([impl, port, &address, &ok] {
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
    impl->call([impl] {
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
    // A copy of its own, which the server thread alone then shares with its
    // sockets. Tasks run in the order they were posted: sends keep their order.
    impl->post([impl, copy = QByteArray(bytes.constData(), bytes.size())] {
        for (QTcpSocket *socket : impl->clients)
            socket->write(copy);
    });
}

qint64 EthernetServer::held() const
{
    std::lock_guard lock(impl_->heldMutex);
    return impl_->held.size();
}

QByteArray EthernetServer::peek(qint64 max) const
{
    std::lock_guard lock(impl_->heldMutex);
    return QByteArray(impl_->held.constData(), atMostSizeOf(impl_->held, max));
}

void EthernetServer::drop(qint64 count)
{
    std::lock_guard lock(impl_->heldMutex);
    impl_->held.remove(0, atMostSizeOf(impl_->held, count));
}

void EthernetServer::clear()
{
    std::lock_guard lock(impl_->heldMutex);
    impl_->held.clear();
}

} // namespace mfhost
