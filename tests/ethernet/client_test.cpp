// The client connection as a host drives it: the application's event loop on
// the main thread, the macro's calls on another, real peers on 127.0.0.1.
#include "client_support.h"
#include "loopback_peer.h"

#include <algorithm>
#include <atomic>
#include <random>

namespace mftest {
namespace {

using std::chrono::milliseconds;

// These tests drive the exported client calls against peers whose scripts run on threads of their
// own, mostly through runAsHost. The calls take no handle, so they all act on one current
// connection held by the library, and each InitEthernet puts a new socket in its place, whether or
// not it connects. A test usually writes, waits with waitForCount or readBytes until the echo is
// back, then checks results and counts. Values that a script stores in captured locals are read
// only after join() on its peer.
class ClientConnection : public AsHost {};

// The explicit length matters: built from the pointer alone, the array would stop at the first
// zero and hold one byte instead of four.
const QByteArray kZeros("\x01\x00\x02\x00", 4); // zero inside and at the end

TEST_F(ClientConnection, EchoPeerCarriesBytesAndTheDataCallsKeepTheirResults)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);

        EXPECT_EQ(write(kZeros), 4);
        // write returns before the echo is back, so the test waits for all four bytes; otherwise
        // the single readEthernet below could find fewer.
        ASSERT_EQ(waitForCount(4), 4);
        EXPECT_EQ(CountsEthernet(), 4);
        // The 0xEE filler shows how far a read wrote: after four bytes, buffer[4] must still hold
        // it.
        uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(readEthernet(buffer), 4);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), 4), kZeros);
        EXPECT_EQ(buffer[4], 0xEE) << "nothing is appended";
        EXPECT_EQ(readEthernet(buffer), 0);
        EXPECT_EQ(CountsEthernet(), 0);

        // Lengths of 0 and below come back as passed and send nothing: the
        // next echo holds only the marker.
        const uint8_t unsent[3] = {'n', 'o', '!'};
        EXPECT_EQ(writeEthernet(unsent, 0), 0);
        EXPECT_EQ(writeEthernet(unsent, -3), -3);
        EXPECT_EQ(write("ok"), 2);
        // Had either refused length sent anything, those bytes would come back ahead of "ok" and
        // this read would return them first.
        EXPECT_EQ(readBytes(2), QByteArray("ok"));

        EXPECT_EQ(write("xyz"), 3);
        ASSERT_EQ(waitForCount(3), 3);
        EXPECT_EQ(ClearEthernet(), 1);
        EXPECT_EQ(CountsEthernet(), 0);
        EXPECT_EQ(readEthernet(buffer), 0);
        EXPECT_EQ(ClearEthernet(), 1) << "also with nothing waiting";
    });
}

TEST_F(ClientConnection, OnlyTheLow16BitsOfThePortCount)
{
    // A port fits in 16 bits, so OR-ing it with these values changes only the upper half. Port
    // 50000 (0xC350) becomes 0x7FFFC350 in the second round and 0xFFFFC350, which is -15536 as
    // int32_t, in the third.
    for (uint32_t high : {0x00010000u, 0x7FFF0000u, 0xFFFF0000u}) {
        LoopbackPeer peer([](PeerLink &) {});
        runAsHost([&] {
            const auto port = static_cast<int32_t>(high | peer.port());
            EXPECT_EQ(InitEthernet("127.0.0.1", port), 1) << std::hex << port;
        });
        // The system can complete a connection before the peer's thread has accepted it, so
        // accepted() is asked only once that thread has finished.
        peer.join();
        EXPECT_TRUE(peer.accepted()) << std::hex << high;
    }
}

TEST_F(ClientConnection, HostNameIsResolved)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("localhost", peer.port()), 1);
        EXPECT_EQ(write("name"), 4);
        EXPECT_EQ(readBytes(4), QByteArray("name"));
    });
}

TEST_F(ClientConnection, RefusedConnectionLeavesAnUnconnectedSocket)
{
    runAsHost([] {
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
        const uint8_t five[5] = {1, 2, 3, 4, 5};
        // A failed InitEthernet still leaves writes returning the full length, so this result does
        // not tell a caller that bytes were sent.
        EXPECT_EQ(writeEthernet(five, 5), 5);
        // Nothing is held for a socket that sends nothing: no bound to pass.
        const QByteArray beyondTheBound((16 << 20) + 1, 'b');
        EXPECT_EQ(write(beyondTheBound), beyondTheBound.size());
        uint8_t buffer[2] = {0xEE, 0xEE};
        EXPECT_EQ(readEthernet(buffer), 0);
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(CountsEthernet(), 0);
        EXPECT_EQ(ClearEthernet(), 1);
    });
}

// Nothing reaches standard error either: Qt warns about a device that is
// not open on its own, past any message handler a host has.
TEST_F(ClientConnection, CallsOnASocketThatIsNotConnectedPrintNothing)
{
    LoopbackPeer closing([](PeerLink &link) { link.close(); });
    std::string printed;
    runAsHost([&] {
        CapturedStderr captured;
        const auto dataCalls = [](const char *state) {
            const uint8_t five[5] = {1, 2, 3, 4, 5};
            uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
            // The second round repeats the calls on the state the first one left, after a write, a
            // read and a clear.
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(writeEthernet(five, 5), 5) << state;
                EXPECT_EQ(readEthernet(buffer), 0) << state;
                EXPECT_EQ(buffer[0], 0xEE) << state;
                EXPECT_EQ(CountsEthernet(), 0) << state;
                EXPECT_EQ(ClearEthernet(), 1) << state;
            }
        };
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
        dataCalls("never connected");
        ASSERT_EQ(InitEthernet("127.0.0.1", closing.port()), 1);
        closing.join(); // each call first takes in what has arrived: the end
        dataCalls("closed by the peer");
        printed = captured.text();
    });
    EXPECT_EQ(printed, "");
}

TEST_F(ClientConnection, BytesThatArrivedBeforeThePeerClosedStayReadable)
{
    LoopbackPeer peer([](PeerLink &link) {
        // The peer answers and closes only after the request, so the connection is still up when
        // the test writes "req".
        if (link.receive(3) == "req")
            link.send("partial");
        link.close();
    });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        EXPECT_EQ(write("req"), 3);
        ASSERT_EQ(waitForCount(7), 7);
        // Once the script has ended its close() has run, so the write below really meets a peer
        // that has gone.
        peer.join();
        // Writing to a peer that has gone sends nothing and reports nothing.
        EXPECT_EQ(write("more"), 4);
        // The write to the closed peer must not cost the seven bytes that were already waiting.
        EXPECT_EQ(CountsEthernet(), 7);
        EXPECT_EQ(readBytes(7), QByteArray("partial"));
        EXPECT_EQ(write("more"), 4);
        EXPECT_EQ(CountsEthernet(), 0);
        EXPECT_EQ(ClearEthernet(), 1);
    });
}

TEST_F(ClientConnection, SecondInitEthernetClosesTheOldConnectionAndUsesTheNewOne)
{
    // Declared before the peer, these outlive it: its destructor joins the thread that writes to
    // them.
    bool oldClosed = false;
    QByteArray oldGot;
    LoopbackPeer oldPeer([&](PeerLink &link) {
        link.send("old!");
        oldGot = link.receiveUntilClosed();
        // receiveUntilClosed also returns when its limit passes, so a check without waiting tells
        // a real close from a timeout.
        oldClosed = link.waitClosed(milliseconds(0));
    });
    LoopbackPeer newPeer([](PeerLink &link) { link.echo(); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", oldPeer.port()), 1);
        // With the old bytes known to have arrived, the count of 0 after the second InitEthernet
        // means they were dropped, not that they were still on their way.
        ASSERT_EQ(waitForCount(4), 4);
        ASSERT_EQ(InitEthernet("127.0.0.1", newPeer.port()), 1);
        EXPECT_EQ(CountsEthernet(), 0) << "the old socket's bytes are not the new one's";
        EXPECT_EQ(write("new"), 3);
        EXPECT_EQ(readBytes(3), QByteArray("new"));
    });
    oldPeer.join();
    EXPECT_TRUE(oldClosed);
    EXPECT_TRUE(oldGot.isEmpty()) << std::string(oldGot.constData(), static_cast<size_t>(oldGot.size()));
}

// What writeEthernet accepted reaches the old peer whole, however slowly it
// reads, while the replacing InitEthernet goes on without it. A write that
// finds the library's bound reached is refused whole.
TEST_F(ClientConnection, ReplacedConnectionDeliversWhatWasQueuedAndThenCloses)
{
    constexpr int kChunk = 1 << 20;
    QByteArray chunk(kChunk, '\0');
    // The fixed seed gives the same bytes on every run, and random content makes a lost or shifted
    // block show up in the comparison.
    std::mt19937 random(16);
    std::generate(chunk.begin(), chunk.end(), [&] { return static_cast<char>(random()); });
    qint64 received = 0;
    bool intact = true, closed = false;
    LoopbackPeer oldPeer([&](PeerLink &link) {
        // 64 KiB at a time with a pause: seconds for the whole.
        for (;;) {
            const QByteArray got = link.receive(1 << 16, std::chrono::seconds(30));
            // The stream is the same chunk over and over, so the offset within it tells which
            // bytes to expect. After 1114112 bytes (1 MiB + 64 KiB) it is 65536. Since 1 MiB is a
            // multiple of 64 KiB, no read crosses the end of a chunk.
            const qint64 at = received % kChunk;
            intact = intact && got == chunk.mid(static_cast<int>(at), static_cast<int>(got.size()));
            received += got.size();
            // A short read means the library closed or 30 seconds passed; waitClosed after the
            // loop tells which.
            if (got.size() < (1 << 16))
                break;
            std::this_thread::sleep_for(milliseconds(1));
        }
        closed = link.waitClosed(milliseconds(0));
    });
    LoopbackPeer newPeer([](PeerLink &link) { link.echo(); });
    qint64 accepted = 0;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", oldPeer.port()), 1);
        // Only whole chunks are counted, and the first refusal ends the loop, so accepted is
        // exactly what the old peer must receive.
        for (int i = 0; i < 64 && write(chunk) == kChunk; ++i)
            accepted += kChunk;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(InitEthernet("127.0.0.1", newPeer.port()), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
            << "the new connection waits for the old one's bytes";
        EXPECT_EQ(write("new"), 3);
        EXPECT_EQ(readBytes(3), QByteArray("new"));
        oldPeer.join(); // the application's event loop still runs meanwhile
    });
    EXPECT_GE(accepted, qint64{16} * kChunk);
    EXPECT_EQ(received, accepted);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(closed);
}

// The bound counts what the library holds, not what the system takes at
// once: a replaced peer that has stopped reading with the library's
// 16 MiB still held for it leaves an idle new connection every write.
TEST_F(ClientConnection, AStalledReplacedConnectionLeavesTheNewOneItsWrites)
{
    // The script watches only this flag and its own deadline, not the peer's stop signal, so the
    // destructor has to wait until one of them ends it.
    std::atomic<bool> released{false};
    LoopbackPeer stalled([&](PeerLink &) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
    });
    LoopbackPeer fresh([](PeerLink &link) { link.echo(); });
    QByteArray block(4096, '\0');
    std::generate(block.begin(), block.end(), [n = 0]() mutable { return static_cast<char>(n++); });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", stalled.port()), 1);
        // Until less than a block's room is left.
        qint64 accepted = 0;
        // Falling sizes use up the remaining room. If 1 MiB is refused with 300000 bytes free,
        // four writes of 65536 leave 37856, and nine of 4096 leave 992, less than one block.
        for (const int size : {1 << 20, 1 << 16, 1 << 12}) {
            const QByteArray chunk(size, 's');
            while (accepted < (qint64{64} << 20) && write(chunk) == size)
                accepted += size;
        }
        ASSERT_GE(accepted, qint64{16} << 20) << "refused before the library held 16 MiB";
        ASSERT_LT(accepted, qint64{64} << 20) << "the stalled peer took everything";
        ASSERT_EQ(InitEthernet("127.0.0.1", fresh.port()), 1);
        // Each block is read back before the next is written, so the new connection never has more
        // than one outstanding. If it shared the old one's room, less than a block, the first
        // write would already be refused.
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(write(block), block.size()) << "write " << i << " refused";
            ASSERT_EQ(readBytes(block.size()), block);
        }
    });
    // An ASSERT inside the lambda returns from the lambda only, so this line is reached after a
    // failure too and the peer's destructor need not sit out the 60 seconds.
    released = true;
}

TEST_F(ClientConnection, UnconnectedSocketOfAThreadThatEndedIsReplacedFromAnother)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([] { EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0); });
    runAsHost([&] {
        EXPECT_EQ(CountsEthernet(), 0);
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        EXPECT_EQ(write("again"), 5);
        EXPECT_EQ(readBytes(5), QByteArray("again"));
    });
}

TEST_F(ClientConnection, ConnectionOutlivesTheThreadThatOpenedIt)
{
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    runAsHost([&] { ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1); });
    runAsHost([] {
        EXPECT_EQ(write("later"), 5);
        EXPECT_EQ(readBytes(5), QByteArray("later"));
    });
}

TEST_F(ClientConnection, CallsFromTheApplicationThreadItselfNeitherDeadlockNorStall)
{
    // The macro runs on the main thread while the event loop waits for it.
    hostApplication();
    LoopbackPeer peer([](PeerLink &link) { link.echo(); });
    // The calls are made directly here, not through runAsHost, so no other thread turns the event
    // loop while they wait.
    ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
    EXPECT_EQ(write(kZeros), 4);
    EXPECT_EQ(waitForCount(4), 4);
    EXPECT_EQ(readBytes(4), kZeros);
    EXPECT_EQ(ClearEthernet(), 1);
    ASSERT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0);
}

TEST_F(ClientConnection, ReadTakesAtMost65535BytesAndLeavesTheRestWaiting)
{
    constexpr int32_t kTotal = 100000;
    const QByteArray sent(kTotal, 'r');
    LoopbackPeer peer([&](PeerLink &link) {
        link.send(sent);
        // Keeps the peer's end open while the test reads, so the remainder is read from a live
        // connection.
        link.waitClosed();
    });
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        ASSERT_EQ(waitForCount(kTotal), kTotal);
        // The buffer has room for all 100000 bytes, so a read that ignored the limit would fail
        // the checks instead of overrunning. The two reads should return 65535 and 34465.
        std::vector<uint8_t> buffer(kTotal + 1, 0xEE);
        EXPECT_EQ(readEthernet(buffer.data()), 65535);
        EXPECT_EQ(buffer[65535], 0xEE);
        EXPECT_EQ(CountsEthernet(), kTotal - 65535);
        EXPECT_EQ(readEthernet(buffer.data()), kTotal - 65535);
        EXPECT_EQ(CountsEthernet(), 0);
    });
}

TEST_F(ClientConnection, EightMebibytesEachWayArriveOnceAndInOrder)
{
    constexpr int kTotal = 8 << 20;
    QByteArray sent(kTotal, '\0');
    std::mt19937 random(6);
    std::generate(sent.begin(), sent.end(), [&] { return static_cast<char>(random()); });
    // Makes sure the data contains zero bytes, which text-style handling would cut short.
    ASSERT_GT(sent.count('\0'), 0);
    qint64 echoed = 0;
    LoopbackPeer peer([&](PeerLink &link) { echoed = link.echo(); });

    QByteArray received;
    runAsHost([&] {
        ASSERT_EQ(InitEthernet("127.0.0.1", peer.port()), 1);
        std::vector<uint8_t> buffer(65535);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int written = 0;
        // Writing and reading alternate so that both directions keep moving. The 8 MiB go out in
        // 256 writes of 32768; after that the loop only reads, and a read of 0 just means nothing
        // has arrived yet.
        while (received.size() < kTotal && std::chrono::steady_clock::now() < deadline) {
            if (written < kTotal) {
                const auto chunk = std::min(32768, kTotal - written);
                ASSERT_EQ(writeEthernet(reinterpret_cast<const uint8_t *>(sent.constData() + written),
                                        chunk),
                          chunk);
                written += chunk;
            }
            const int32_t got = readEthernet(buffer.data());
            ASSERT_GE(got, 0);
            received.append(reinterpret_cast<const char *>(buffer.data()), got);
        }
        EXPECT_EQ(readEthernet(buffer.data()), 0) << "nothing beyond what was sent";
        EXPECT_EQ(InitEthernet("127.0.0.1", refusingPort()), 0); // lets the peer finish
    });
    // echoed is a plain variable set by the peer's thread, so it may be read only after the join.
    peer.join();
    EXPECT_EQ(echoed, kTotal);
    // The size check must be fatal: std::mismatch below walks sent for as long as received lasts
    // and needs both to be equally long.
    ASSERT_EQ(received.size(), kTotal);
    EXPECT_TRUE(received == sent) << "first difference at "
                                  << std::mismatch(received.begin(), received.end(), sent.begin()).first -
                                         received.begin();
}

} // namespace
} // namespace mftest
