#include "args.h"

#include "MacroFunction.h"

#include <algorithm>
#include <array>

namespace mfcall {
namespace {

// The text as typed, then NULs as a C string would continue, so that any
// 8-bit count (at most 127 characters) stays inside the buffer.
std::vector<uint8_t> paddedText(const std::string &text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(std::max<size_t>(bytes.size() + 1, 128), 0);
    return bytes;
}

// The characters a reader may have rewritten: the text and, for a count
// beyond it, the NULs it reached.
std::span<const uint8_t> readPart(const std::vector<uint8_t> &bytes, const std::string &text,
                                  int32_t count)
{
    const int n = static_cast<int8_t>(static_cast<uint32_t>(count) & 0xFFu);
    return std::span(bytes).first(std::max(text.size(), static_cast<size_t>(std::max(n, 0))));
}

template <typename Fn, const char *Name>
void unary(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Fn>(symbol)(parseInt(a[0])));
}

template <typename Reader, const char *Name>
void inPlaceReader(void *symbol, const Args &a)
{
    const std::optional<std::string> text = parseText(a[0]);
    const int32_t count = parseInt(a[1]);
    const std::string call = callText(Name, {shownText(text), a[1]});
    if (!text) {
        printInt(call, as<Reader>(symbol)(nullptr, count));
        return;
    }
    std::vector<uint8_t> bytes = paddedText(*text);
    printInt(call, as<Reader>(symbol)(bytes.data(), count));
    printBytes("text afterwards", readPart(bytes, *text, count));
}

void ascii2Float(void *symbol, const Args &a)
{
    // The reader stops at the first character it does not take, so a NUL
    // after the text covers any count.
    const std::optional<std::string> text = parseText(a[0]);
    std::vector<uint8_t> bytes;
    if (text)
        bytes.assign(text->begin(), text->end());
    bytes.push_back(0);
    printFloat(callText("ASCII2FLOAT", {shownText(text), a[1]}),
               as<MF_ASCII2FLOAT_FN>(symbol)(text ? bytes.data() : nullptr, parseInt(a[1])));
}

// The writers' output buffer is mfcall's own, shown by the name the header
// gives it.
void hex2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    printInt(callText("HEX2ASCII", {"output", a[0]}),
             as<MF_HEX2ASCII_FN>(symbol)(out.data(), parseInt(a[0])));
    printText("output", out.data());
}

void dec2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    as<MF_DEC2ASCII_FN>(symbol)(out.data(), parseInt(a[0]), parseInt(a[1]));
    printVoid(callText("DEC2ASCII", {"output", a[0], a[1]}));
    printText("output", out.data());
}

void float2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    printInt(callText("FLOAT2ASCII", {"output", a[0]}),
             as<MF_FLOAT2ASCII_FN>(symbol)(out.data(), parseFloat(a[0])));
    printText("output", out.data());
}

template <typename Checksum, const char *Name>
void checksum(void *symbol, const Args &a)
{
    std::optional<std::vector<uint8_t>> bytes = parseBuffer(a[0]);
    const int32_t length = parseInt(a[1]);
    const std::string call = callText(Name, {shownBytes(a[0]), a[1]});
    if (!bytes) {
        printInt(call, as<Checksum>(symbol)(nullptr, length));
        return;
    }
    checkLength(Name, static_cast<uint32_t>(length) & 0xFFFFu, bytes->size());
    bytes->push_back(0); // a real buffer even when empty: null is a case of its own
    printInt(call, as<Checksum>(symbol)(bytes->data(), length));
}

constexpr char kBCD2BIN[] = "BCD2BIN", kBIN2BCD[] = "BIN2BCD", kASCII2HEX[] = "ASCII2HEX",
               kASCII2DEC[] = "ASCII2DEC", kADDSUM[] = "ADDSUM", kXORSUM[] = "XORSUM",
               kCRC[] = "CRC";

const Command kCommands[] = {
    {kBCD2BIN, "value", 1, unary<MF_BCD2BIN_FN, kBCD2BIN>},
    {kBIN2BCD, "value", 1, unary<MF_BIN2BCD_FN, kBIN2BCD>},
    {kASCII2HEX, "TEXT count", 2, inPlaceReader<MF_ASCII2HEX_FN, kASCII2HEX>},
    {"HEX2ASCII", "value", 1, hex2Ascii},
    {kASCII2DEC, "TEXT count", 2, inPlaceReader<MF_ASCII2DEC_FN, kASCII2DEC>},
    {"DEC2ASCII", "value width", 2, dec2Ascii},
    {"ASCII2FLOAT", "TEXT count", 2, ascii2Float},
    {"FLOAT2ASCII", "value", 1, float2Ascii},
    {kADDSUM, "BYTES length", 2, checksum<MF_ADDSUM_FN, kADDSUM>},
    {kXORSUM, "BYTES length", 2, checksum<MF_XORSUM_FN, kXORSUM>},
    {kCRC, "BYTES length", 2, checksum<MF_CRC_FN, kCRC>},
};

} // namespace

std::span<const Command> valueCommands() { return kCommands; }

} // namespace mfcall
