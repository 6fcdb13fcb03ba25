/*
 * Writes the transcript line by line and counts the checks for the verdict. Each public method
 * holds the mutex from start to end, so lines from different threads do not mix; flushRepeats and
 * writeLine take no lock and rely on their caller's. A pending repeat count is written before any
 * other line, so it stands right under its call.
 */
#include "transcript.h"

#include <cstdarg>
#include <vector>

namespace mfhost {

void Transcript::section(const std::string &title)
{
    std::lock_guard lock(mutex_);
    flushRepeats();
    writeLine("\n== " + title);
}

void Transcript::call(const std::string &text)
{
    std::lock_guard lock(mutex_);
    // Three identical calls in a row write one line and leave repeats_ at 2, which the next
    // different line turns into "the same 2 more times".
    if (text == lastCall_) {
        ++repeats_;
        return;
    }
    flushRepeats();
    writeLine("  " + text);
    lastCall_ = text;
}

void Transcript::note(const std::string &text)
{
    std::lock_guard lock(mutex_);
    flushRepeats();
    writeLine("  -- " + text);
}

bool Transcript::check(bool ok, const std::string &what)
{
    std::lock_guard lock(mutex_);
    flushRepeats();
    ++checks_;
    if (!ok)
        ++failures_;
    writeLine((ok ? "     ok: " : "     FAILED: ") + what);
    return ok;
}

bool Transcript::finish()
{
    std::lock_guard lock(mutex_);
    flushRepeats();
    if (failures_ == 0)
        writeLine(strf("\nmfhost: all %d checks passed", checks_));
    else
        writeLine(strf("\nFAILED: %d of %d checks", failures_, checks_));
    return failures_ == 0;
}

int Transcript::checks() const
{
    std::lock_guard lock(mutex_);
    return checks_;
}

int Transcript::failures() const
{
    std::lock_guard lock(mutex_);
    return failures_;
}

void Transcript::flushRepeats()
{
    if (repeats_ > 0)
        writeLine(strf("  ... the same %d more time%s", repeats_, repeats_ == 1 ? "" : "s"));
    repeats_ = 0;
    // Forgetting the call makes the same call after a note or check appear in full again.
    lastCall_.clear();
}

void Transcript::writeLine(const std::string &line)
{
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    // Flushing each line keeps the transcript complete up to the last call if the process dies.
    std::fflush(out_);
}

std::string strf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf uses up its argument list, so the measuring pass gets a copy and the writing pass
    // the original.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return text.data();
}

std::string bytesText(std::span<const uint8_t> bytes)
{
    constexpr size_t kShown = 24;
    std::string text =
        strf("%u byte%s", static_cast<unsigned>(bytes.size()), bytes.size() == 1 ? "" : "s");
    for (size_t i = 0; i < bytes.size() && i < kShown; ++i)
        text += strf(" %02X", bytes[i]);
    if (bytes.size() > kShown)
        text += " ...";
    return text;
}

std::string quoted(std::span<const uint8_t> bytes)
{
    std::string text = "\"";
    for (uint8_t b : bytes) {
        // Quotes and backslashes are escaped too, so a literal backslash cannot be mistaken for an
        // escape.
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
            text += static_cast<char>(b);
        else
            text += strf("\\x%02X", b);
    }
    return text + "\"";
}

} // namespace mfhost
