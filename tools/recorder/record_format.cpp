#include "record_format.h"

#include "export_kinds.h"
#include "platform.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace mfrecorder {

namespace {

void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string &out, const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0)
        out.append(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

void appendHex(std::string &out, const Entry &e, const Buffer &b)
{
    appendf(out, "%" PRId32 " bytes", b.length);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < b.stored; ++i) {
        const uint8_t byte = e.data[b.offset + i];
        out += ' ';
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    if (b.stored < b.length)
        appendf(out, " ... (%u shown)", b.stored);
}

void appendText(std::string &out, const Entry &e, const Buffer &b)
{
    if (b.length < 0) {
        out += "null";
        return;
    }
    appendQuoted(out, e.data + b.offset, b.stored);
    if (b.stored < b.length)
        appendf(out, "... (%" PRId32 " bytes)", b.length);
}

void appendInteger(std::string &out, char kind, uint64_t bits)
{
    const auto v = static_cast<uint32_t>(bits);
    const auto s = static_cast<int32_t>(v);
    switch (kind) {
    case 'u': appendf(out, "%" PRIu32 " (0x%08" PRIX32 ")", v, v); break;
    case 'l': appendf(out, "%" PRId32 " (0x%04" PRIX32 ")", s, v & 0xFFFF); break;
    case 'h': appendf(out, "%d (0x%04" PRIX32 ")", static_cast<int16_t>(v & 0xFFFF), v & 0xFFFF); break;
    case 'c':
    case 'x': appendf(out, "%" PRId32 " (0x%02" PRIX32 ")", s, v & 0xFF); break;
    case 'f': {
        float f;
        std::memcpy(&f, &v, sizeof f);
        appendf(out, "%.9g (bits 0x%08" PRIX32 ")", static_cast<double>(f), v);
        break;
    }
    default: appendf(out, "%" PRId32 " (0x%08" PRIX32 ")", s, v); break;
    }
}

void appendArgument(std::string &out, const Entry &e, char kind, uint64_t bits)
{
    switch (kind) {
    case 'B':
        if (e.in.length < 0)
            out += "null";
        else
            appendHex(out, e, e.in);
        break;
    case 'T':
    case 'S': appendText(out, e, e.in); break;
    case 'Z':
    case 'O': out += bits ? "out" : "null"; break;
    case 'P': out += bits ? "set" : "null"; break;
    case 't': out += "this"; break;
    case '*': out += "&int"; break;
    case 'R':
        if (!bits)
            out += "null";
        else
            appendf(out, "record[write %u read %u counts %u value %u clear %u]", e.mailbox[0],
                    e.mailbox[1], e.mailbox[2], e.mailbox[3], e.mailbox[4]);
        break;
    default: appendInteger(out, kind, bits);
    }
}

void appendOutputs(std::string &out, const Entry &e, const ExportKinds &k)
{
    const char *args = k.args;
    if (std::strchr(args, 'T') && e.in.length > 0) {
        out += "; text now ";
        appendText(out, e, e.out);
    }
    if (std::strchr(args, 'Z') && e.out.length >= 0) {
        out += "; wrote ";
        appendText(out, e, e.out);
    }
    if (std::strchr(args, 'O') && e.out.length > 0) {
        out += "; stored ";
        appendHex(out, e, e.out);
    }
    if (std::strchr(args, '*')) {
        out += "; fields";
        for (int i = 0; i < 6; ++i)
            appendf(out, " %" PRId32, e.fields[i]);
    }
}

} // namespace

void appendQuoted(std::string &out, const uint8_t *bytes, int count)
{
    out += '"';
    for (int i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out += static_cast<char>(c);
        else
            appendf(out, "\\x%02X", c);
    }
    out += '"';
}

namespace {

// Into text, which has room for 48 bytes: no allocation on the way.
void formatWall(char *text, int64_t wallNs)
{
    int f[6];
    platform::localCalendar(wallNs, f);
    std::snprintf(text, 48, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f[0], f[1], f[2], f[3], f[4], f[5],
                  static_cast<int>(wallNs / 1000000 % 1000));
}

} // namespace

std::string wallText(int64_t wallNs)
{
    char text[48];
    formatWall(text, wallNs);
    return text;
}

void appendLine(std::string &out, const Entry &e)
{
    const ExportKinds &k = kExportKinds[e.exportIndex];
    char wall[48];
    formatWall(wall, e.wallNs);
    out += wall;
    appendf(out, " %" PRId64 ".%06" PRId64 " t%" PRId32 " %s(", e.monoNs / 1000000000,
            e.monoNs / 1000 % 1000000, e.thread, shownName(k));
    for (int i = 0; k.args[i]; ++i) {
        if (i)
            out += ", ";
        appendArgument(out, e, k.args[i], e.args[i]);
    }
    out += ')';
    if (k.result == 'v') {
        out += " returned";
    } else {
        out += " = ";
        appendInteger(out, k.result, e.result);
    }
    appendOutputs(out, e, k);
    appendf(out, " [%" PRId64 ".%01" PRId64 " us]\n", e.durationNs / 1000, e.durationNs / 100 % 10);
}

} // namespace mfrecorder
