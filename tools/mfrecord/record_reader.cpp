/*
 * Turns the text of a record into structures and reads single argument texts back into values.
 * readRecord walks the file and hands each line that is neither blank nor a note to parseCall,
 * which cuts it into name, arguments, result and outputs but leaves those as text. The parse
 * functions below then decode one such text when a caller needs its value, giving nullopt for a
 * text they cannot read. Nothing is shared between calls beyond the constant export table.
 */
#include "record_reader.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace mfrecord {

namespace {

// Splits at separator outside quotes and brackets.
std::vector<std::string> split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + separator.size();
            // The loop's ++i then lands on the first character after the separator.
            i = start - 1;
        }
    }
    if (start < text.size() || !parts.empty())
        parts.push_back(text.substr(start));
    return parts;
}

// The position of the ')' that closes the '(' at open, outside quotes.
std::size_t closing(const std::string &text, std::size_t open)
{
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The pointer goes into kExportKinds itself, not to a copy: makeAgain subtracts the table's start
// from it to get the export's index.
const mfrecorder::ExportKinds *kindsOfShown(const std::string &name)
{
    for (const auto &k : mfrecorder::kExportKinds)
        if (name == mfrecorder::shownName(k))
            return &k;
    return nullptr;
}

} // namespace

// Reads from left to right: 23 characters of wall clock, seconds, " t" and the thread, the name up
// to '(', the arguments, the result with its outputs, and the duration after " [". On false, call
// may be partly filled and should be dropped.
bool parseCall(const std::string &line, RecordedCall *call)
{
    // The length check keeps the fixed offsets 23 and 24 inside the line.
    if (line.size() < 30 || line[0] == '#')
        return false;
    call->text = line;
    call->wall = line.substr(0, 23);
    const char *p = line.c_str() + 24;
    char *end = nullptr;
    call->mono = std::strtod(p, &end);
    if (end == p || std::strncmp(end, " t", 2) != 0)
        return false;
    call->thread = std::strtol(end + 2, &end, 10);
    if (*end != ' ')
        return false;
    const std::size_t nameStart = static_cast<std::size_t>(end + 1 - line.c_str());
    const std::size_t open = line.find('(', nameStart);
    const std::size_t close = open == std::string::npos ? open : closing(line, open);
    if (close == std::string::npos)
        return false;
    call->name = line.substr(nameStart, open - nameStart);
    call->kinds = kindsOfShown(call->name);
    if (!call->kinds)
        return false;
    // From here on a constructor goes by its export symbol instead of its shown name.
    call->name = call->kinds->name;
    call->args = split(line.substr(open + 1, close - open - 1), ", ");
    // Searched from the end, as an argument or output text may itself hold " [". A hit before the
    // closing bracket means the line has no duration.
    const std::size_t duration = line.rfind(" [");
    if (duration == std::string::npos || duration < close)
        return false;
    call->durationUs = std::strtod(line.c_str() + duration + 2, nullptr);
    std::string rest = line.substr(close + 1, duration - close - 1);
    // " = 5; stored 2 bytes 01 03" gives " = 5" and one output; the first part must be the result.
    auto parts = split(rest, "; ");
    if (parts.empty())
        return false;
    if (parts[0] == " returned")
        call->result = "returned";
    else if (parts[0].rfind(" = ", 0) == 0)
        call->result = parts[0].substr(3);
    else
        return false;
    call->outputs.assign(parts.begin() + 1, parts.end());
    return true;
}

std::optional<Record> readRecord(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    Record record;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and notes count too, so the number matches the line in the file.
        ++number;
        if (line.empty())
            continue;
        if (line[0] == '#') {
            record.notes.push_back(line);
            record.lines.emplace_back(-1, line);
            continue;
        }
        RecordedCall call;
        call.line = number;
        if (!parseCall(line, &call)) {
            record.unreadable.push_back(number);
            continue;
        }
        // The index is the size before the push, which is where the call is about to land.
        record.lines.emplace_back(static_cast<int>(record.calls.size()), std::string());
        record.calls.push_back(std::move(call));
    }
    return record;
}

// "null" keeps length -1, while "0 bytes" gives length 0. Bytes are taken as long as a space and
// two hex digits follow, so "300 bytes 01 03" has length 300 with two bytes, and whole() is false.
std::optional<Bytes> parseBytes(const std::string &text)
{
    Bytes b;
    if (text == "null")
        return b;
    char *end = nullptr;
    b.length = std::strtol(text.c_str(), &end, 10);
    if (std::strncmp(end, " bytes", 6) != 0)
        return std::nullopt;
    const char *p = end + 6;
    while (*p == ' ' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
           std::isxdigit(static_cast<unsigned char>(p[2]))) {
        b.bytes.push_back(static_cast<uint8_t>(std::strtoul(std::string(p + 1, 2).c_str(), nullptr, 16)));
        p += 3;
    }
    return b;
}

std::optional<Bytes> parseQuoted(const std::string &text)
{
    Bytes b;
    if (text == "null")
        return b;
    if (text.empty() || text[0] != '"')
        return std::nullopt;
    std::size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        // An escape such as \x41 takes four characters: three are skipped here and the loop skips
        // the fourth.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            b.bytes.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            b.bytes.push_back(static_cast<uint8_t>(text[i]));
        }
    }
    b.length = static_cast<long>(b.bytes.size());
    // A cut text: "\"abc\"... (300 bytes)".
    const std::size_t cut = text.find("... (", i);
    if (cut != std::string::npos)
        b.length = std::strtol(text.c_str() + cut + 5, nullptr, 10);
    return b;
}

// 64 bits hold both negative int32 values and uint32 values up to 4294967295.
std::optional<int64_t> parseInteger(const std::string &text)
{
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return std::nullopt;
    return v;
}

// Taking the bits instead of the decimal text keeps the float exact, including NaN and negative
// zero.
std::optional<uint32_t> parseFloatBits(const std::string &text)
{
    const std::size_t bits = text.find("(bits 0x");
    if (bits == std::string::npos)
        return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(text.c_str() + bits + 8, nullptr, 16));
}

// The first match wins, without its leading word: "stored" turns "stored 9 bytes 01" into "9 bytes
// 01".
std::optional<std::string> output(const RecordedCall &call, const std::string &word)
{
    for (const std::string &o : call.outputs)
        if (o.rfind(word + " ", 0) == 0)
            return o.substr(word.size() + 1);
    return std::nullopt;
}

// Works with the low bit first, so 0xA001 is the polynomial 0x8005 mirrored. The bytes 01 03 00 00
// 00 01 give 0x0A84. count must not exceed the vector's size; a count of 0 gives 0xFFFF.
uint16_t modbusCrc(const std::vector<uint8_t> &bytes, std::size_t count)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

} // namespace mfrecord
