#include "views.h"

#include <algorithm>
#include <map>
#include <vector>

namespace mfrecord {

namespace {

struct Exchange {
    const RecordedCall *request = nullptr;
    Bytes sent;
    Bytes reply;
    const RecordedCall *firstReply = nullptr;
    bool cut = false;
};

std::string hex(const Bytes &b)
{
    std::string text = std::to_string(b.length) + " bytes";
    char byte[4];
    for (uint8_t v : b.bytes) {
        std::snprintf(byte, sizeof byte, " %02X", v);
        text += byte;
    }
    if (!b.whole())
        text += " ...";
    return text;
}

bool modbusTcp(const std::vector<uint8_t> &b)
{
    return b.size() >= 8 && b[2] == 0 && b[3] == 0 && static_cast<std::size_t>(b[4] << 8 | b[5]) == b.size() - 6;
}

// "CRC ok", "CRC wrong ...", or why it is not checked; *bad when wrong.
std::string crcText(const Bytes &b, bool cut, bool client, bool *bad)
{
    if (cut || !b.whole())
        return "not all bytes recorded, CRC not checked";
    if (client && modbusTcp(b.bytes))
        return "Modbus TCP frame, no CRC";
    if (b.bytes.size() < 4)
        return "too short for a CRC";
    const std::size_t n = b.bytes.size() - 2;
    const uint16_t computed = modbusCrc(b.bytes, n);
    const uint16_t carried = static_cast<uint16_t>(b.bytes[n] | b.bytes[n + 1] << 8);
    if (computed == carried)
        return "CRC ok";
    *bad = true;
    char text[96];
    std::snprintf(text, sizeof text, "CRC wrong: the frame carries 0x%04X, its bytes give 0x%04X", carried,
                  computed);
    return text;
}

void show(const std::string &stream, const Exchange &x, std::FILE *out, int *failures)
{
    bool bad = false;
    const bool client = stream == "client";
    const RecordedCall &r = *x.request;
    std::fprintf(out, "%s %s  %s\n", r.wall.c_str(), stream.c_str(), r.name.c_str());
    std::fprintf(out, "    request %s (%s)\n", hex(x.sent).c_str(), crcText(x.sent, false, client, &bad).c_str());
    if (!x.firstReply) {
        std::fprintf(out, "    no reply\n");
    } else {
        const double end = r.mono + r.durationUs / 1e6;
        std::fprintf(out, "    reply   %s after %.1f ms (%s)\n", hex(x.reply).c_str(),
                     (x.firstReply->mono - end) * 1e3, crcText(x.reply, x.cut, client, &bad).c_str());
    }
    if (bad)
        ++*failures;
}

// The stream a serial or client call belongs to, "" for none.
std::string streamOf(const RecordedCall &c)
{
    using mfrecorder::Group;
    if (c.kinds->group == Group::Client)
        return "client";
    if (c.kinds->group == Group::Serial && c.args.size() >= 3) {
        const auto index = parseInteger(c.args[2]);
        if (index && (*index == 0 || *index == 1))
            return "port " + std::to_string(*index);
    }
    return "";
}

} // namespace

int showExchanges(const Record &record, const Filter &filter, std::FILE *out)
{
    std::map<std::string, Exchange> open;
    std::vector<std::pair<std::string, Exchange>> done;
    int failures = 0;
    auto finish = [&](const std::string &stream) {
        auto it = open.find(stream);
        if (it == open.end())
            return;
        done.emplace_back(stream, it->second);
        open.erase(it);
    };
    for (const RecordedCall &c : record.calls) {
        if (!filter.accepts(c))
            continue;
        const std::string stream = streamOf(c);
        if (stream.empty())
            continue;
        const auto result = parseInteger(c.result).value_or(0);
        if (c.name == "sendToCom" || c.name == "writeEthernet") {
            finish(stream);
            const auto sent = parseBytes(c.args[c.name == "sendToCom" ? 3 : 0]);
            if (sent && sent->length > 0 && result > 0)
                open[stream] = Exchange{&c, *sent, Bytes{{}, 0}, nullptr, false};
        } else if ((c.name == "getFromCom" || c.name == "readEthernet") && result > 0) {
            auto it = open.find(stream);
            const auto stored = output(c, "stored");
            if (it == open.end() || !stored)
                continue;
            const auto bytes = parseBytes(*stored);
            Exchange &x = it->second;
            if (!x.firstReply)
                x.firstReply = &c;
            if (bytes) {
                x.reply.bytes.insert(x.reply.bytes.end(), bytes->bytes.begin(), bytes->bytes.end());
                x.reply.length += bytes->length;
                x.cut = x.cut || !bytes->whole();
            }
        } else if (c.name == "InitEthernet") {
            finish(stream);
        }
    }
    while (!open.empty())
        finish(open.begin()->first);
    std::stable_sort(done.begin(), done.end(),
                     [](const auto &a, const auto &b) { return a.second.request->line < b.second.request->line; });
    for (const auto &[stream, x] : done)
        show(stream, x, out, &failures);
    const auto shown = static_cast<int>(done.size());
    if (failures)
        std::fprintf(out, "mfrecord: %d of %d exchanges have a CRC that does not check\n", failures, shown);
    else
        std::fprintf(out, "mfrecord: %d exchanges, every CRC that could be checked checks\n", shown);
    return failures ? 1 : 0;
}

} // namespace mfrecord
