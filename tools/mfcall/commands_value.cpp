#include "args.h"

#include "MacroFunction.h"

#include <algorithm>
#include <array>

namespace mfcall {
namespace {

// "null" passes a null pointer, to try the exports' null handling.
bool isNull(const std::string &argument) { return argument == "null"; }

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
    const int32_t count = parseInt(a[1]);
    if (isNull(a[0])) {
        printInt(callText(Name, a), as<Reader>(symbol)(nullptr, count));
        return;
    }
    std::vector<uint8_t> bytes = paddedText(a[0]);
    printInt(callText(Name, a), as<Reader>(symbol)(bytes.data(), count));
    printBytes("text afterwards", readPart(bytes, a[0], count));
}

void ascii2Float(void *symbol, const Args &a)
{
    // The reader stops at the first NUL, so one after the text covers any count.
    std::vector<uint8_t> bytes(a[0].begin(), a[0].end());
    bytes.push_back(0);
    const uint8_t *text = isNull(a[0]) ? nullptr : bytes.data();
    printFloat(callText("ASCII2FLOAT", a), as<MF_ASCII2FLOAT_FN>(symbol)(text, parseInt(a[1])));
}

void hex2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    printInt(callText("HEX2ASCII", a), as<MF_HEX2ASCII_FN>(symbol)(out.data(), parseInt(a[0])));
    printText("output", out.data());
}

void dec2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    as<MF_DEC2ASCII_FN>(symbol)(out.data(), parseInt(a[0]), parseInt(a[1]));
    printVoid(callText("DEC2ASCII", a));
    printText("output", out.data());
}

void float2Ascii(void *symbol, const Args &a)
{
    std::array<uint8_t, 48> out{};
    printInt(callText("FLOAT2ASCII", a), as<MF_FLOAT2ASCII_FN>(symbol)(out.data(), parseFloat(a[0])));
    printText("output", out.data());
}

template <typename Checksum, const char *Name>
void checksum(void *symbol, const Args &a)
{
    const int32_t length = parseInt(a[1]);
    if (isNull(a[0])) {
        printInt(callText(Name, a), as<Checksum>(symbol)(nullptr, length));
        return;
    }
    std::vector<uint8_t> bytes = parseHex(a[0]);
    const size_t used = static_cast<uint32_t>(length) & 0xFFFFu;
    if (used > bytes.size())
        throw UsageError(std::string(Name) + ": length " + std::to_string(used) +
                         " (low 16 bits) reaches past the " + std::to_string(bytes.size()) +
                         " bytes given");
    bytes.push_back(0); // a real buffer even when empty: null is a case of its own
    printInt(callText(Name, a), as<Checksum>(symbol)(bytes.data(), length));
}

constexpr char kBCD2BIN[] = "BCD2BIN", kBIN2BCD[] = "BIN2BCD", kASCII2HEX[] = "ASCII2HEX",
               kASCII2DEC[] = "ASCII2DEC", kADDSUM[] = "ADDSUM", kXORSUM[] = "XORSUM",
               kCRC[] = "CRC";

const Command kCommands[] = {
    {kBCD2BIN, "value", 1, unary<MF_BCD2BIN_FN, kBCD2BIN>},
    {kBIN2BCD, "value", 1, unary<MF_BIN2BCD_FN, kBIN2BCD>},
    {kASCII2HEX, "text|null count", 2, inPlaceReader<MF_ASCII2HEX_FN, kASCII2HEX>},
    {"HEX2ASCII", "value", 1, hex2Ascii},
    {kASCII2DEC, "text|null count", 2, inPlaceReader<MF_ASCII2DEC_FN, kASCII2DEC>},
    {"DEC2ASCII", "value width", 2, dec2Ascii},
    {"ASCII2FLOAT", "text|null count", 2, ascii2Float},
    {"FLOAT2ASCII", "value", 1, float2Ascii},
    {kADDSUM, "bytes|null length", 2, checksum<MF_ADDSUM_FN, kADDSUM>},
    {kXORSUM, "bytes|null length", 2, checksum<MF_XORSUM_FN, kXORSUM>},
    {kCRC, "bytes|null length", 2, checksum<MF_CRC_FN, kCRC>},
};

} // namespace

std::span<const Command> valueCommands() { return kCommands; }

} // namespace mfcall
