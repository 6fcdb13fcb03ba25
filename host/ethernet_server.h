// The host's Ethernet server: a TCP listener whose clients receive what the
// macros send through the mailbox and whose received bytes the macros fetch.
// It runs on a thread of its own with its own event loop, so it works
// whatever the application thread does; every member may be called from any
// thread. As every Qt event loop it needs the application object to exist.
#ifndef MF_HOST_ETHERNET_SERVER_H
#define MF_HOST_ETHERNET_SERVER_H

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

#include <memory>

namespace mfhost {

class EthernetServer {
public:
    EthernetServer();
    ~EthernetServer(); // closes every connection and ends the thread
    EthernetServer(const EthernetServer &) = delete;
    EthernetServer &operator=(const EthernetServer &) = delete;

    // Listens on address and port; port 0 takes any free port. false when
    // the port cannot be had. A listener already open is closed first.
    bool listen(quint16 port, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    // The port it listens on; 0 when it does not listen.
    quint16 port() const;
    // Stops listening and drops every client; received bytes are kept.
    void close();
    // Clients accepted and still connected.
    int clientCount() const;

    // Queues bytes for every client connected when the server thread sends
    // them; with no client they are dropped.
    void send(const QByteArray &bytes);

    // Received bytes held, from all clients in arrival order, without a
    // bound. Only the mailbox service removes them, so a peek followed by a
    // drop of the same count removes exactly the bytes it saw.
    qint64 held() const;
    QByteArray peek(qint64 max) const;
    void drop(qint64 count);
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mfhost

#endif
