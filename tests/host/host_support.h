// Test support for the host side: a running Ethernet server with its
// mailbox service in a temporary current directory, and blocking TCP
// clients of it.
#ifndef MF_TESTS_HOST_SUPPORT_H
#define MF_TESTS_HOST_SUPPORT_H

#include "ethernet/mailbox_support.h"
#include "ethernet_server.h"
#include "mailbox_service.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace mftest {

// Polls pred until it holds or the deadline passes; a hang, not speed, is
// what the deadline catches.
template <typename Pred>
bool waitUntil(Pred pred, milliseconds deadline = milliseconds(10000))
{
    const auto end = Clock::now() + deadline;
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The server's thread runs an event loop, which needs an application object
// as a host has one; this one lives until the program ends.
struct Application {
    Application()
    {
        static int argc = 1;
        static char name[] = "host_test";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

class HostFixture : public ::testing::Test {
protected:
    Application application; // first: the server below needs it
    TemporaryCurrentDir dir;
    std::unique_ptr<mfhost::StateRecord> record = std::make_unique<mfhost::StateRecord>();
    mfhost::EthernetServer server;
    mfhost::MailboxService service{*record, dir.path(), server};

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(0));
        ASSERT_NE(server.port(), 0);
        service.start();
    }

    void *rec() { return record->data(); }

    // A client the server has accepted, used from the calling thread only.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        const int before = server.clientCount();
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
        EXPECT_TRUE(socket->waitForConnected(5000));
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() > before; }));
        return socket;
    }

    // Sends bytes and waits until the server holds `held` bytes.
    void sendAndWait(QTcpSocket &socket, const QByteArray &bytes, qint64 held)
    {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0)
            ASSERT_TRUE(socket.waitForBytesWritten(5000));
        ASSERT_TRUE(waitUntil([&] { return server.held() == held; })) << server.held();
    }
};

// Reads from socket until it has count bytes or the deadline passes.
inline QByteArray receive(QTcpSocket &socket, qint64 count, Clock::time_point end)
{
    QByteArray bytes;
    while (bytes.size() < count && Clock::now() < end) {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(100);
        bytes += socket.readAll();
    }
    return bytes;
}

inline QByteArray receive(QTcpSocket &socket, qint64 count)
{
    return receive(socket, count, Clock::now() + milliseconds(10000));
}

inline QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) % 251); // zero bytes included
    return bytes;
}

} // namespace mftest

#endif
