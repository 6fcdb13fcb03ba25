/*
 * Runs a scripted TCP server on a thread of its own and gives the script timed reads, writes and
 * waits on the one accepted socket. The constructor starts serve() and blocks until the port
 * arrives through a promise. serve() then accepts, wraps the socket in a PeerLink, runs the script
 * and aborts the socket. Server and socket stay on that thread, while the atomic stopping_ lets
 * the destructor cut the waits short.
 */
#include "loopback_peer.h"

#include <QHostAddress>
#include <QTcpServer>

#include <future>

namespace mftest {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// Waits are cut into slices so that a stopping peer notices soon.
constexpr int kSliceMs = 20;

} // namespace

bool PeerLink::over(steady_clock::time_point deadline) const
{
    return stopping_ || steady_clock::now() >= deadline;
}

QByteArray PeerLink::receive(qint64 n, milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    QByteArray bytes;
    // Bytes Qt has already buffered are taken before waiting, since waitForReadyRead reports new
    // data only. With n = 10 and 6 bytes in hand the next read asks for at most 4, so anything
    // beyond n stays for a later call.
    while (bytes.size() < n && !over(deadline)) {
        if (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(kSliceMs))
            bytes += socket_.read(n - bytes.size());
        else if (socket_.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return bytes;
}

QByteArray PeerLink::receiveUntilClosed(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    QByteArray bytes;
    while (!over(deadline)) {
        if (socket_.waitForReadyRead(kSliceMs))
            bytes += socket_.readAll();
        else if (socket_.state() != QAbstractSocket::ConnectedState)
            break;
    }
    // Picks up what is still buffered, such as bytes that arrived before this call.
    return bytes + socket_.readAll();
}

bool PeerLink::send(const QByteArray &bytes)
{
    socket_.write(bytes);
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    // A failed wait may be just one slice running out, so only a lost connection ends the loop
    // early.
    while (socket_.bytesToWrite() > 0 && !over(deadline))
        if (!socket_.waitForBytesWritten(kSliceMs) &&
            socket_.state() != QAbstractSocket::ConnectedState)
            return false;
    return socket_.bytesToWrite() == 0;
}

qint64 PeerLink::echo(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    qint64 echoed = 0;
    while (!over(deadline)) {
        if (socket_.waitForReadyRead(kSliceMs)) {
            const QByteArray bytes = socket_.readAll();
            socket_.write(bytes);
            socket_.flush();
            echoed += bytes.size();
        } else if (socket_.state() != QAbstractSocket::ConnectedState) {
            break;
        }
    }
    // Replies still queued in Qt are pushed out here, because serve() aborts the socket once the
    // script returns. The first slice without progress ends the attempt.
    while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(kSliceMs)) {
    }
    return echoed;
}

bool PeerLink::waitClosed(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (!over(deadline)) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            return true;
        if (socket_.waitForReadyRead(kSliceMs))
            socket_.readAll();
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
}

LoopbackPeer::LoopbackPeer(Script script)
{
    std::promise<uint16_t> listening;
    std::future<uint16_t> port = listening.get_future();
    thread_ = std::thread([this, script = std::move(script), listening = std::move(listening)]() mutable {
        serve(script, [&listening](uint16_t p) { listening.set_value(p); });
    });
    port_ = port.get();
}

LoopbackPeer::~LoopbackPeer()
{
    stopping_ = true;
    join();
}

void LoopbackPeer::join()
{
    if (thread_.joinable())
        thread_.join();
}

void LoopbackPeer::serve(const Script &script, std::function<void(uint16_t)> listening)
{
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    // Called even when listen() failed, with port 0; otherwise the constructor would wait forever.
    listening(server.serverPort());
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (!server.hasPendingConnections() && !stopping_ && steady_clock::now() < deadline)
        server.waitForNewConnection(kSliceMs);
    // Null when nobody connected before the deadline or the peer was stopped first; the script
    // then never runs.
    QTcpSocket *socket = server.nextPendingConnection();
    if (!socket)
        return;
    accepted_ = true;
    PeerLink link(*socket, stopping_);
    script(link);
    socket->abort();
}

uint16_t refusingPort()
{
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return server.serverPort();
}

} // namespace mftest
