// The TCP client against a peer of the command's own on 127.0.0.1, and with
// --tcp against the integrator's device.
#include "checks.h"
#include "loopback_peer.h"

#include <chrono>
#include <optional>
#include <thread>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Only a hang or a lost byte runs into these.
constexpr int kStepMs = 5000;
constexpr size_t kEchoSize = 65536;
constexpr size_t kReplacedSize = 1 << 20;

Bytes pattern(size_t size, uint32_t salt)
{
    Bytes bytes(size);
    uint32_t x = 2463534242u ^ salt;
    for (uint8_t &b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return bytes;
}

std::string hex(const Bytes &bytes, size_t max = 64)
{
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < max; ++i)
        text += strf(i ? " %02X" : "%02X", bytes[i]);
    if (bytes.size() > max)
        text += strf(" ... (%zu bytes)", bytes.size());
    return text.empty() ? "(none)" : text;
}

// The first offset where got and want part, as a difference; nullopt when
// they are the same.
std::optional<Difference> compare(const std::string &what, const Bytes &got, const Bytes &want,
                                  const std::string &rule)
{
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    if (at == got.size() && at == want.size())
        return std::nullopt;
    std::string answers;
    if (at < got.size() && at < want.size())
        answers = strf("arrived: 0x%02X; sent: 0x%02X (%zu of %zu bytes arrived)", got[at],
                       want[at], got.size(), want.size());
    else
        answers = strf("arrived: %zu bytes; sent: %zu", got.size(), want.size());
    return Difference{strf("%s, byte offset %zu", what.c_str(), at), answers, rule};
}

class ClientCheck {
public:
    ClientCheck(const Context &context, Group &group)
        : e_(context.library.exports), group_(group)
    {
    }

    // CountsEthernet until it reaches count, within kStepMs.
    bool waitForCount(int32_t count)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
        while (e_.CountsEthernet() < count && Clock::now() < end)
            e_.DELAY(1);
        return e_.CountsEthernet() >= count;
    }

    // readEthernet until size bytes came, or kStepMs passed.
    Bytes readAll(size_t size)
    {
        Bytes got;
        Bytes room(65535);
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
        while (got.size() < size && Clock::now() < end) {
            const int32_t n = e_.readEthernet(room.data());
            if (n > 0)
                got.insert(got.end(), room.begin(), room.begin() + n);
            else
                e_.DELAY(1);
        }
        return got;
    }

    void expect(bool ok, const std::string &what)
    {
        if (!ok)
            group_.fail(what);
    }

    void report(const std::optional<Difference> &difference)
    {
        if (difference)
            group_.differ(*difference);
    }

    std::unique_ptr<PeerConnection> connect(PeerListener &listener)
    {
        const Clock::time_point start = Clock::now();
        const int32_t result = e_.InitEthernet("127.0.0.1", listener.port());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::unique_ptr<PeerConnection> peer = listener.accept(kStepMs);
        if (result != 1 || !peer) {
            group_.fail(strf("InitEthernet(\"127.0.0.1\", %u) gave %d, the peer %s", listener.port(),
                             result, peer ? "accepted" : "saw no connection"));
            return nullptr;
        }
        group_.figure(strf("InitEthernet to 127.0.0.1:%u: 1 in %.3f ms", listener.port(), ms));
        return peer;
    }

    void request(PeerConnection &peer)
    {
        const Bytes first = {0x01, 0x03, 0x00}, second = {0x00, 0x00, 0x0A, 0xC5, 0xCD};
        expect(e_.writeEthernet(first.data(), 3) == 3 && e_.writeEthernet(second.data(), 5) == 5,
               "writeEthernet did not give the length passed");
        Bytes whole = first;
        whole.insert(whole.end(), second.begin(), second.end());
        report(compare("a request in two writes", peer.receive(whole.size(), kStepMs), whole,
                       "two writes arrive as one stream, in order"));
        const Bytes reply = pattern(25, 1);
        peer.send(reply);
        expect(waitForCount(25), "CountsEthernet never reached the 25 bytes the peer sent");
        report(compare("the peer's 25-byte reply", readAll(reply.size()), reply,
                       "readEthernet gives the received bytes in order"));
    }

    void echo(PeerConnection &peer)
    {
        const Bytes sent = pattern(kEchoSize, 2);
        std::thread echoer([&peer] {
            size_t echoed = 0;
            bool ended = false;
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
            while (echoed < kEchoSize && !ended && Clock::now() < end) {
                const Bytes some = peer.receiveSome(kEchoSize - echoed, 100, &ended);
                if (!some.empty() && !peer.send(some))
                    return;
                echoed += some.size();
            }
        });
        const Clock::time_point start = Clock::now();
        expect(e_.writeEthernet(sent.data(), int32_t(kEchoSize)) == int32_t(kEchoSize),
               "writeEthernet of 64 KiB did not give 65536");
        const Bytes got = readAll(kEchoSize);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        echoer.join();
        report(compare("the 64 KiB echo", got, sent, "every byte written arrives, in order"));
        group_.figure(strf("64 KiB echo: %zu of %zu bytes back in %.1f ms", got.size(), kEchoSize, ms));
    }

    void counts(PeerConnection &peer)
    {
        peer.send(pattern(100, 3));
        expect(waitForCount(100), "CountsEthernet never reached the 100 bytes the peer sent");
        const int32_t counted = e_.CountsEthernet();
        const int32_t cleared = e_.ClearEthernet();
        const int32_t after = e_.CountsEthernet();
        group_.figure(strf("CountsEthernet %d, ClearEthernet %d, then CountsEthernet %d", counted,
                           cleared, after));
        if (counted != 100 || cleared != 1 || after != 0)
            group_.differ({"CountsEthernet and ClearEthernet after 100 bytes",
                           strf("library: %d, %d, %d; expected: 100, 1, 0", counted, cleared, after),
                           "ClearEthernet drops what was received by its start"});
    }

    // A megabyte written to a peer that reads nothing yet, then the
    // connection replaced: the old peer still gets every byte, then the end.
    void replaced(PeerListener &listener, std::unique_ptr<PeerConnection> old)
    {
        const Bytes sent = pattern(kReplacedSize, 4);
        expect(e_.writeEthernet(sent.data(), int32_t(sent.size())) == int32_t(sent.size()),
               "writeEthernet of 1 MiB did not give 1048576");
        std::unique_ptr<PeerConnection> next = connect(listener);
        bool ended = false;
        const Bytes got = old->receive(kReplacedSize + 1, 2 * kStepMs, &ended);
        report(compare("the replaced connection's 1 MiB", got, sent,
                       "a replaced connection sends what was written on it, then ends"));
        expect(ended, "the replaced connection did not end after its bytes");
        group_.figure(strf("replaced connection: %zu of %zu bytes arrived, %s", got.size(),
                           kReplacedSize, ended ? "then the end" : "no end seen"));
        if (!next)
            return;
        const Bytes hello = {'n', 'e', 'x', 't'};
        e_.writeEthernet(hello.data(), 4);
        report(compare("the new connection's first write", next->receive(4, kStepMs), hello,
                       "the new connection is the current one"));
    }

    void device(const Endpoint &endpoint, const std::optional<Bytes> &send)
    {
        const Clock::time_point start = Clock::now();
        const int32_t result = e_.InitEthernet(endpoint.host.c_str(), endpoint.port);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const std::string name = strf("%s:%u", endpoint.host.c_str(), endpoint.port);
        if (result != 1) {
            group_.fail(strf("InitEthernet to %s gave %d after %.1f ms", name.c_str(), result, ms));
            return;
        }
        group_.figure(strf("InitEthernet to %s: 1 in %.1f ms", name.c_str(), ms));
        if (!send)
            return;
        e_.writeEthernet(send->data(), int32_t(send->size()));
        group_.figure("sent: " + hex(*send));
        // The reply is what has come when nothing more comes for 200 ms.
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(2000);
        int32_t seen = 0;
        Clock::time_point changed = Clock::now();
        while (Clock::now() < end && (seen == 0 || Clock::now() - changed < std::chrono::milliseconds(200))) {
            const int32_t now = e_.CountsEthernet();
            if (now != seen)
                changed = Clock::now();
            seen = now;
            e_.DELAY(5);
        }
        Bytes room(65535);
        const int32_t n = e_.readEthernet(room.data());
        room.resize(n > 0 ? size_t(n) : 0);
        group_.figure("reply: " + hex(room, 256));
    }

private:
    const ExportTable &e_;
    Group &group_;
};

} // namespace

void checkClient(const Context &context, Group &group)
{
    ClientCheck check(context, group);
    PeerListener listener;
    if (listener.port() == 0) {
        group.fail("no listener could be made on 127.0.0.1");
        return;
    }
    std::unique_ptr<PeerConnection> peer = check.connect(listener);
    bool inBound = true;
    const auto inTime = [&] {
        if (inBound && context.deadline.passed()) {
            group.fail("the rest was not run: the run's time bound was reached");
            inBound = false;
        }
        return inBound;
    };
    if (peer) {
        check.request(*peer);
        if (inTime())
            check.echo(*peer);
        if (inTime())
            check.counts(*peer);
        if (inTime())
            check.replaced(listener, std::move(peer));
    }
    if (context.options.tcp)
        check.device(*context.options.tcp, context.options.send);
}

} // namespace mfcheck
