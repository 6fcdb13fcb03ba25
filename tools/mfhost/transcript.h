// The demo's transcript: one line per export call with its arguments and
// result, check lines that say whether a value is what it should be, and a
// closing verdict. Lines may come from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>

namespace mfhost {

class Transcript {
public:
    explicit Transcript(std::FILE *out) : out_(out) {}

    // "== title"
    void section(const std::string &title);
    // An export call; a run of identical calls is shown once with a count.
    void call(const std::string &text);
    // A plain remark, such as a part that is skipped.
    void note(const std::string &text);
    // "ok: what" or "FAILED: what"; returns ok.
    bool check(bool ok, const std::string &what);
    // The closing line; true when nothing failed.
    bool finish();

    int checks() const;
    int failures() const;

private:
    void flushRepeats();
    void writeLine(const std::string &line);

    std::FILE *out_;
    mutable std::mutex mutex_;
    std::string lastCall_;
    int repeats_ = 0;
    int checks_ = 0;
    int failures_ = 0;
};

// printf into a std::string.
std::string strf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "8 bytes 01 03 00 00 00 02 C4 0B"; long runs end in "...".
std::string bytesText(std::span<const uint8_t> bytes);

// "\"PING\\x00\"": printable ASCII as is, the rest as \xNN.
std::string quoted(std::span<const uint8_t> bytes);

} // namespace mfhost
