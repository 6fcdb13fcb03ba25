/*
 * Turns the words of a command line into the values an exported function takes, and prints calls
 * and results as a transcript. The parsers throw UsageError on a malformed word, so a handler that
 * parses first never calls the export with it. Null is told from empty by nullopt, and the shown
 * forms keep that difference in the printed call.
 */
#include "args.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace mfcall {

int32_t parseInt(const std::string &text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // A bare "0x" is not taken as hexadecimal; it goes through base 10, stops at the x and is
    // refused.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // The sign is already stripped, and strtoull would accept another one, so "--5" has to be
    // refused here.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-')
        throw UsageError("not a number: '" + text + "'");
    char *end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // The negative limit is one past INT32_MAX, so -2147483648 passes. Without a sign the full
    // unsigned range passes, and 4294967295 comes back as -1.
    if (*end != '\0' || errno == ERANGE || magnitude > (negative ? 0x80000000ull : 0xFFFFFFFFull))
        throw UsageError("not a 32-bit number: '" + text + "'");
    // Negating in unsigned arithmetic avoids signed overflow: for "-1", 0 - 1 wraps and its low 32
    // bits are 0xFFFFFFFF.
    const uint32_t pattern = static_cast<uint32_t>(negative ? 0ull - magnitude : magnitude);
    return static_cast<int32_t>(pattern);
}

float parseFloat(const std::string &text)
{
    char *end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // On empty text strtof leaves end at the terminator, which looks like success, hence the
    // separate test.
    if (text.empty() || *end != '\0')
        throw UsageError("not a float: '" + text + "'");
    return value;
}

std::vector<uint8_t> parseHex(const std::string &text)
{
    // Separators go before pairing, so "0 1:02" reads as 01 02.
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':')
            digits += c;
    if (text == "-")
        throw UsageError("'-' is no buffer: an empty one is \"\", a null one null");
    if (digits.size() % 2 != 0)
        throw UsageError("hex bytes need two digits each: '" + text + "'");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const std::string pair = digits.substr(i, 2);
        char *end = nullptr;
        const unsigned long byte = std::strtoul(pair.c_str(), &end, 16);
        // strtoul accepts a sign, so a pair like "-1" would otherwise pass as a number.
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+')
            throw UsageError("not hex bytes: '" + text + "'");
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

bool isNull(const std::string &argument) { return argument == kNull; }

std::optional<std::string> parseText(const std::string &argument)
{
    if (isNull(argument))
        return std::nullopt;
    // Null was tested on the whole word, so "text:null" reaches this point and yields the four
    // letters. The sizeof counts the terminator, hence the minus one.
    if (argument.rfind(kTextPrefix, 0) == 0)
        return argument.substr(sizeof kTextPrefix - 1);
    return argument;
}

std::optional<std::vector<uint8_t>> parseBuffer(const std::string &argument)
{
    if (isNull(argument))
        return std::nullopt;
    return parseHex(argument);
}

std::string shownText(const std::optional<std::string> &text)
{
    // Null is printed without quotes, which keeps it distinct from the text "null".
    if (!text)
        return kNull;
    std::string shown = "\"";
    for (const char ch : *text) {
        // With a signed char, byte 0xE9 would widen to a negative int and print as FFFFFFE9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    return shown + "\"";
}

std::string shownBytes(const std::string &argument) { return argument.empty() ? "\"\"" : argument; }

void checkLength(const char *name, int64_t used, size_t given)
{
    // The comparison is signed, so a negative length is not refused here and goes on to the
    // export.
    if (used > static_cast<int64_t>(given))
        throw UsageError(std::string(name) + ": length " + std::to_string(used) +
                         " reaches past the " + std::to_string(given) + " bytes given");
}

void printInt(const std::string &call, int32_t result)
{
    std::printf("%s = %" PRId32 " (0x%08" PRIX32 ")\n", call.c_str(), result,
                static_cast<uint32_t>(result));
}

void printFloat(const std::string &call, float result)
{
    // Nine significant digits are enough to tell any two floats apart.
    std::printf("%s = %.9g\n", call.c_str(), static_cast<double>(result));
}

void printVoid(const std::string &call) { std::printf("%s\n", call.c_str()); }

void printBytes(const std::string &label, std::span<const uint8_t> bytes)
{
    std::printf("  %s =", label.c_str());
    for (uint8_t b : bytes)
        std::printf(" %02X", b);
    std::printf(bytes.empty() ? " (none)\n" : "\n");
}

// The bytes must end in a zero, since %s reads up to it.
void printText(const std::string &label, const uint8_t *text)
{
    std::printf("  %s = \"%s\"\n", label.c_str(), reinterpret_cast<const char *>(text));
}

std::string callText(const char *name, const Args &args)
{
    std::string text = std::string(name) + "(";
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : "") + args[i];
    return text + ")";
}

} // namespace mfcall
