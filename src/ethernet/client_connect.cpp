#include "MacroFunction.h"
#include "ethernet/client_socket.h"

#include <memory>

namespace mf {

QTcpSocket *clientSocket = nullptr;

} // namespace mf

namespace {

constexpr int kConnectWaitMs = 100;

quint16 portNumber(int32_t port) { return static_cast<quint16>(static_cast<uint32_t>(port) & 0xFFFFu); }

} // namespace

extern "C" {

int32_t InitEthernet(const char *host, int32_t port)
{
    const QString hostName = QString::fromLatin1(host);
    mf::ensureEventDispatcher();
    auto fresh = std::make_unique<QTcpSocket>();
    // The old connection goes first: devices often take only a few.
    if (mf::clientSocket)
        mf::releaseSocket(mf::clientSocket);
    mf::clientSocket = fresh.release();

    QTcpSocket *socket = mf::clientSocket;
    socket->connectToHost(hostName, portNumber(port), QIODevice::ReadWrite);
    if (!socket->waitForConnected(kConnectWaitMs))
        return 0;
    // From here on the application thread's event loop services it.
    if (const QCoreApplication *app = QCoreApplication::instance())
        socket->moveToThread(app->thread());
    else
        mf::leaveWithoutThread(socket);
    return 1;
}

} // extern "C"
