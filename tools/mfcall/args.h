// Argument parsing and result printing shared by the mfcall command tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mfcall {

using Args = std::vector<std::string>;

// A bad command line: reported on stderr with a non-zero exit.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    const char *name;
    const char *usage; // the arguments, as shown in the help
    size_t argc;
    // Calls the resolved export and prints what it gave.
    void (*run)(void *symbol, const Args &args);
};

// Decimal or 0x-prefixed hexadecimal, optionally negative; any 32-bit pattern.
int32_t parseInt(const std::string &text);
float parseFloat(const std::string &text);
// Hex bytes such as "01030000000A" or "01 03 00"; "" for none.
std::vector<uint8_t> parseHex(const std::string &text);

// The spellings every call shares: "null" is a null pointer, "" an empty
// buffer (no bytes, or a text of no characters), "text:WORD" the text WORD
// exactly, whatever it is ("text:+", "text:null").
inline constexpr char kNull[] = "null";
inline constexpr char kTextPrefix[] = "text:";
bool isNull(const std::string &argument);

// A text argument: nullopt for null.
std::optional<std::string> parseText(const std::string &argument);
// A bytes argument: nullopt for null.
std::optional<std::vector<uint8_t>> parseBuffer(const std::string &argument);

// How the transcript shows an argument: a text in double quotes (\" \\ and
// \xNN for others than printable ASCII), bytes as typed, "" for none.
std::string shownText(const std::optional<std::string> &text);
std::string shownBytes(const std::string &argument);

// Refuses a length that would read past the bytes given: a real buffer holds
// them. used is the part of the length the export reads.
void checkLength(const char *name, int64_t used, size_t given);

void printInt(const std::string &call, int32_t result);
void printFloat(const std::string &call, float result);
void printVoid(const std::string &call);
void printBytes(const std::string &label, std::span<const uint8_t> bytes);
void printText(const std::string &label, const uint8_t *text);

// "NAME(a, b)" for the transcript.
std::string callText(const char *name, const Args &args);

template <typename Fn>
Fn as(void *symbol)
{
    return reinterpret_cast<Fn>(symbol);
}

// One table per subsystem.
std::span<const Command> bitCommands();
std::span<const Command> valueCommands();
std::span<const Command> timeCommands();
std::span<const Command> serialCommands();
std::span<const Command> ethernetCommands();
std::span<const Command> mailboxCommands();
std::span<const Command> classCommands();

} // namespace mfcall
