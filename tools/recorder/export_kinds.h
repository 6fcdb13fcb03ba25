// What each export's arguments and result are, as the record shows them and
// mfrecord reads them back. The names and their order come from the export
// list; this table only adds what a C type cannot say (a length's width, a
// buffer's direction), and the recorder checks each entry against the
// export's MF_<name>_FN type when it is built.
//
// Argument kinds, one character each:
//   i  int32, all 32 bits count          u  uint32
//   l  a length: low 16 bits, unsigned    c  a count: low 8 bits, signed
//   x  a hex count: low 8 bits, signed, read only for 1..16
//   n  a length: int32, none when <= 0    f  float
//   B  bytes read, as many as the next argument says
//   T  a text read and rewritten in place, as long as the next argument says
//   S  a NUL-terminated text             Z  a NUL-terminated text written
//   O  bytes written, as many as the result says
//   P  a serial port pointer (null or set)
//   R  the state record (its mailbox words are read before the call)
//   *  an int32 written through a pointer
//   t  the object pointer of a constructor entry
// Result kinds: i int32, h int16, u uint32, f float, v none.
#pragma once

#include <cstring>
#include <string_view>

namespace mfrecorder {

enum class Group { Value, Time, Serial, Client, Mailbox, Frame };

struct ExportKinds {
    const char *name;
    Group group;
    const char *args;
    char result;
};

inline constexpr ExportKinds kExportKinds[] = {
    {"ADDSUM", Group::Value, "Bl", 'i'},
    {"ASCII2DEC", Group::Value, "Tc", 'i'},
    {"ASCII2FLOAT", Group::Value, "Bn", 'f'},
    {"ASCII2HEX", Group::Value, "Tx", 'h'},
    {"BCD2BIN", Group::Value, "i", 'i'},
    {"BIN2BCD", Group::Value, "i", 'i'},
    {"CRC", Group::Value, "Bl", 'i'},
    {"ClearEthernet", Group::Client, "", 'i'},
    {"CountsEthernet", Group::Client, "", 'i'},
    {"CurrentTime", Group::Time, "", 'u'},
    {"DEC2ASCII", Group::Value, "Zii", 'v'},
    {"DELAY", Group::Time, "u", 'v'},
    {"FLOAT2ASCII", Group::Value, "Zf", 'i'},
    {"GETBIT", Group::Value, "ii", 'i'},
    {"GETSYSTIME", Group::Time, "******", 'v'},
    {"GetTime", Group::Time, "u******", 'v'},
    {"HEX2ASCII", Group::Value, "Zi", 'i'},
    {"HIByte", Group::Value, "i", 'i'},
    {"HIWord", Group::Value, "i", 'i'},
    {"INVBIT", Group::Value, "ii", 'i'},
    {"InitEthernet", Group::Client, "Si", 'i'},
    {"LOByte", Group::Value, "i", 'i'},
    {"LOWord", Group::Value, "i", 'i'},
    {"MakeTime", Group::Time, "iiiiii", 'u'},
    {"SETBIT", Group::Value, "iii", 'i'},
    {"SETSYSTIME", Group::Time, "iiiiii", 'i'},
    {"SWAPB", Group::Value, "i", 'i'},
    {"SWAPW", Group::Value, "i", 'i'},
    {"ServerClearEthernet", Group::Mailbox, "R", 'i'},
    {"ServerCountsEthernet", Group::Mailbox, "R", 'i'},
    {"ServerreadEthernet", Group::Mailbox, "OR", 'i'},
    {"ServerwriteEthernet", Group::Mailbox, "BnR", 'i'},
    {"XORSUM", Group::Value, "Bl", 'i'},
    {"_ZN13MacroFunctionC1Ev", Group::Frame, "t", 'v'},
    {"_ZN13MacroFunctionC2Ev", Group::Frame, "t", 'v'},
    {"comByteAvailable", Group::Serial, "PPi", 'i'},
    {"comClear", Group::Serial, "PPi", 'v'},
    {"getFromCom", Group::Serial, "PPiO", 'i'},
    {"readEthernet", Group::Client, "O", 'i'},
    {"sendToCom", Group::Serial, "PPiBn", 'i'},
    {"writeEthernet", Group::Client, "Bn", 'i'},
};

inline constexpr int kExportKindCount = sizeof kExportKinds / sizeof kExportKinds[0];

// The entry of name, or null.
constexpr const ExportKinds *findKinds(std::string_view name)
{
    for (const ExportKinds &k : kExportKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

constexpr const char *groupName(Group g)
{
    switch (g) {
    case Group::Value: return "value";
    case Group::Time: return "time";
    case Group::Serial: return "serial";
    case Group::Client: return "client";
    case Group::Mailbox: return "mailbox";
    case Group::Frame: return "frame";
    }
    return "?";
}

// The name a macro writer knows a constructor entry by.
constexpr const char *shownName(const ExportKinds &k)
{
    std::string_view n = k.name;
    if (n == "_ZN13MacroFunctionC1Ev")
        return "MacroFunction::MacroFunction[complete]";
    if (n == "_ZN13MacroFunctionC2Ev")
        return "MacroFunction::MacroFunction[base]";
    return k.name;
}

// How many bytes of a length or count argument the export reads.
inline long readLength(char kind, long value)
{
    switch (kind) {
    case 'l': return value & 0xFFFF;
    case 'c': {
        const long c = static_cast<signed char>(value & 0xFF);
        return c > 0 ? c : 0;
    }
    case 'x': {
        const long c = static_cast<signed char>(value & 0xFF);
        return c >= 1 && c <= 16 ? c : 0;
    }
    case 'n': return value > 0 ? value : 0;
    default: return 0;
    }
}

} // namespace mfrecorder
