// The recorder's settings: MacroFunction-recorder.ini beside it, one
// "key = value" a line, '#' starting a comment. Every key has a default, so
// that a missing file records everything beside the recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mfrecorder {

struct Settings {
    std::string file;        // the record's path
    unsigned groups = 0x3F;  // bit (1 << Group) for each group recorded
    int bytes = 256;         // the most bytes shown per buffer
    int64_t size = 64 << 20; // the record's size limit in bytes
    int keep = 3;            // old records kept beside it (.1 newest)
    uint32_t queue = 8192;   // calls the queue holds
    std::string source;      // the file read, or "defaults"
    std::vector<std::string> problems; // lines not understood, as told in the record
};

inline constexpr const char *kSettingsName = "MacroFunction-recorder.ini";
inline constexpr const char *kDefaultRecordName = "MacroFunction-record.txt";

// The settings text of a file, whose relative paths count from dir.
Settings parseSettings(const std::string &text, const std::string &dir);

// dir/MacroFunction-recorder.ini when it can be read, else the defaults.
Settings readSettings(const std::string &dir);

// "file=... groups=value,time ... keep=3", as the record's first lines say.
std::string describe(const Settings &s);

} // namespace mfrecorder
