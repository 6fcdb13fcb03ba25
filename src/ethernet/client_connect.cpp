#include "MacroFunction.h"
#include "ethernet/client_socket.h"
#include "ethernet/resolve.h"

#include <QDeadlineTimer>
#include <QHostAddress>

#include <memory>

namespace mf {

QTcpSocket *clientSocket = nullptr;

} // namespace mf

namespace {

constexpr int kConnectWaitMs = 100;

quint16 portNumber(int32_t port)
{
    return static_cast<quint16>(static_cast<uint32_t>(port) & 0xFFFFu);
}

// A name is looked up first, on the calling thread, and each of its
// addresses is tried in turn within the one wait.
QList<QHostAddress> addressesOf(const char *host)
{
    QHostAddress numeric;
    if (numeric.setAddress(QString::fromLatin1(host)))
        return {numeric};
    QList<QHostAddress> addresses;
    for (const std::string &text : mf::numericAddresses(host))
        addresses.append(QHostAddress(QString::fromStdString(text)));
    return addresses;
}

bool connectWithin(QTcpSocket &socket, const char *host, quint16 port, int waitMs)
{
    const QList<QHostAddress> addresses = addressesOf(host);
    const QDeadlineTimer deadline(waitMs);
    for (const QHostAddress &address : addresses) {
        socket.connectToHost(address, port, QIODevice::ReadWrite);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            return true;
        if (deadline.hasExpired())
            break;
    }
    return false;
}

} // namespace

extern "C" {

int32_t InitEthernet(const char *host, int32_t port)
{
    mf::ensureEventDispatcher();
    auto fresh = std::make_unique<QTcpSocket>();
    // The old connection goes first: devices often take only a few.
    if (mf::clientSocket)
        mf::releaseSocket(mf::clientSocket);
    mf::clientSocket = fresh.release();

    QTcpSocket *socket = mf::clientSocket;
    if (!connectWithin(*socket, host, portNumber(port), kConnectWaitMs))
        return 0;
    // From here on the application thread's event loop services it.
    if (const QCoreApplication *app = QCoreApplication::instance())
        socket->moveToThread(app->thread());
    else
        mf::leaveWithoutThread(socket);
    return 1;
}

} // extern "C"
