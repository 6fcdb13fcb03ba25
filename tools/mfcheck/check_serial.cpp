// sendToCom, comByteAvailable, getFromCom and comClear through a loop-back
// plug (one port, TX to RX) or the two ends of a pair, at the settings given.
#include "checks.h"
#include "serial_ports.h"

#include <chrono>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kSent = 1000;
constexpr int32_t kDropped = 100;

class SerialCheck {
public:
    SerialCheck(const Context &context, Group &group, QextSerialPort *first, QextSerialPort *second)
        : e_(context.library.exports), group_(group), first_(first), second_(second),
          in_(second ? 1 : 0)
    {
    }

    // Polls comByteAvailable until count bytes wait, within the time the line
    // needs for them and 3 s more.
    int32_t waitFor(int32_t count, int32_t baud)
    {
        const int lineMs = baud > 0 ? int(int64_t(count) * 11 * 1000 / baud) : 0;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(lineMs + 3000);
        int32_t waiting = e_.comByteAvailable(first_, second_, in_);
        while (waiting >= 0 && waiting < count && Clock::now() < end) {
            e_.DELAY(1);
            waiting = e_.comByteAvailable(first_, second_, in_);
        }
        return waiting;
    }

    void exact(int32_t baud)
    {
        Bytes sent(kSent);
        for (size_t i = 0; i < sent.size(); ++i)
            sent[i] = uint8_t(i * 7 + i / 256);
        const Clock::time_point start = Clock::now();
        const int32_t handed = e_.sendToCom(first_, second_, 0, sent.data(), kSent);
        const int32_t waiting = waitFor(kSent, baud);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        Bytes got, room(65535);
        for (int32_t n; (n = e_.getFromCom(first_, second_, in_, room.data())) > 0;)
            got.insert(got.end(), room.begin(), room.begin() + n);
        group_.figure(strf("sendToCom %d, comByteAvailable %d, getFromCom %zu of %d bytes in "
                           "%.1f ms",
                           handed, waiting, got.size(), kSent, ms));
        if (handed != 1)
            group_.fail(strf("sendToCom gave %d", handed));
        if (waiting != kSent)
            group_.differ({"comByteAvailable once every byte has come",
                           strf("library: %d; sent: %d", waiting, kSent),
                           "comByteAvailable counts the bytes waiting"});
        size_t at = 0;
        while (at < got.size() && at < sent.size() && got[at] == sent[at])
            ++at;
        if (at == got.size() && at == sent.size())
            return;
        group_.differ({strf("getFromCom, byte offset %zu", at),
                       at < got.size() && at < sent.size()
                           ? strf("arrived: 0x%02X; sent: 0x%02X (%zu of %d bytes arrived)",
                                  got[at], sent[at], got.size(), kSent)
                           : strf("arrived: %zu bytes; sent: %d", got.size(), kSent),
                       "every byte sent arrives, in order"});
    }

    void clear(int32_t baud)
    {
        const Bytes sent(kDropped, 0xA5);
        e_.sendToCom(first_, second_, 0, sent.data(), kDropped);
        const int32_t waiting = waitFor(kDropped, baud);
        e_.comClear(first_, second_, in_);
        const int32_t after = e_.comByteAvailable(first_, second_, in_);
        group_.figure(strf("comClear with %d bytes waiting, then comByteAvailable %d", waiting, after));
        if (waiting != kDropped || after != 0)
            group_.differ({strf("comClear after %d bytes", kDropped),
                           strf("library: %d waiting, %d after; expected: %d, 0", waiting, after,
                                kDropped),
                           "comClear drops every byte waiting"});
    }

private:
    const ExportTable &e_;
    Group &group_;
    QextSerialPort *first_, *second_;
    int32_t in_;
};

} // namespace

void checkSerial(const Context &context, Group &group)
{
    const std::vector<std::string> &com = context.options.com;
    Port ports[2];
    for (size_t i = 0; i < com.size(); ++i) {
        std::string error;
        ports[i] = openPort(com[i], context.library, &error);
        if (!ports[i]) {
            group.fail("cannot open " + com[i] + ": " + error);
            return;
        }
        group.figure(strf("port %zu: %s", i, com[i].c_str()));
    }
    group.figure(com.size() == 1 ? "one port, looped back: sent and read on port 0"
                                 : "two ends: sent on port 0, read on port 1");
    SerialCheck check(context, group, ports[0].get(), ports[1].get());
    const int32_t baud = portBaud(com[0]);
    // Whatever waited before the run is not the check's.
    context.library.exports.comClear(ports[0].get(), ports[1].get(), com.size() == 1 ? 0 : 1);
    check.exact(baud);
    check.clear(baud);
}

} // namespace mfcheck
