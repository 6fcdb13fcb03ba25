// A record read back: its notes ('#' lines) and its calls, each split into
// the parts its line shows (record_format.h).
#pragma once

#include "export_kinds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mfrecord {

struct Bytes {
    std::vector<uint8_t> bytes; // the bytes shown
    long length = -1;           // the bytes the call had; -1 null
    bool whole() const { return length >= 0 && static_cast<long>(bytes.size()) == length; }
};

struct RecordedCall {
    int line = 0;
    std::string wall;   // "2027-01-04 21:59:01.123"
    double mono = 0;    // s
    long thread = 0;
    std::string name;   // as the list names it
    const mfrecorder::ExportKinds *kinds = nullptr;
    std::vector<std::string> args;
    std::string result; // "returned" for a call without a result
    std::vector<std::string> outputs; // "stored 9 bytes ...", "fields 2027 ..."
    double durationUs = 0;
    std::string text;   // the whole line
};

struct Record {
    std::vector<std::string> notes;       // '#' lines, in order
    std::vector<RecordedCall> calls;
    std::vector<std::pair<int, std::string>> lines; // (call index or -1, note) in file order
    std::vector<int> unreadable;          // line numbers
};

// The record at path; nullopt when it cannot be read.
std::optional<Record> readRecord(const std::string &path);
// One line; false when it is no call line.
bool parseCall(const std::string &line, RecordedCall *call);

// "6 bytes 01 03 ..." or "null".
std::optional<Bytes> parseBytes(const std::string &text);
// "\"42\"" or "null"; the text's bytes.
std::optional<Bytes> parseQuoted(const std::string &text);
// The integer before " (": "-28631 (0xFFFF9029)".
std::optional<int64_t> parseInteger(const std::string &text);
// A float argument's bits: "1.5 (bits 0x3FC00000)".
std::optional<uint32_t> parseFloatBits(const std::string &text);
// An output part by its leading word ("stored", "wrote", "text now", "fields").
std::optional<std::string> output(const RecordedCall &call, const std::string &word);

// CRC-16/MODBUS.
uint16_t modbusCrc(const std::vector<uint8_t> &bytes, std::size_t count);

} // namespace mfrecord
