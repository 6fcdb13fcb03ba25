#include "record_writer.h"

#include "record_format.h"

#include <algorithm>

namespace mfrecorder {

namespace {

constexpr int kIdleMs = 5;
constexpr std::size_t kChunk = 64 * 1024;

} // namespace

void LostCalls::note(int64_t wallNs)
{
    count.fetch_add(1, std::memory_order_relaxed);
    int64_t none = 0;
    firstNs.compare_exchange_strong(none, wallNs, std::memory_order_relaxed);
    lastNs.store(wallNs, std::memory_order_relaxed);
}

bool RecordWriter::start(const Settings &settings, const std::string &header)
{
    settings_ = settings;
    header_ = header;
    out_.reserve(kChunk * 2);
    stopping_.store(false);
    running_ = platform::startThread(&RecordWriter::run, this);
    return running_;
}

void RecordWriter::stop()
{
    if (!running_)
        return;
    stopping_.store(true, std::memory_order_release);
    platform::joinThread();
    running_ = false;
    // Where the system ended the thread before (a process exit on Windows),
    // what it left is written here.
    drain();
    platform::close(&file_);
}

void RecordWriter::drain()
{
    Entry entry;
    while (queue_.pop(entry)) {
        appendLine(out_, entry);
        if (out_.size() >= kChunk)
            flush();
    }
    reportLost();
    flush();
}

void RecordWriter::run(void *self) { static_cast<RecordWriter *>(self)->loop(); }

void RecordWriter::loop()
{
    Entry entry;
    for (;;) {
        const bool last = stopping_.load(std::memory_order_acquire);
        int taken = 0;
        while (queue_.pop(entry)) {
            appendLine(out_, entry);
            ++taken;
            if (out_.size() >= kChunk)
                flush();
        }
        reportLost();
        flush();
        if (last)
            break;
        if (taken == 0)
            platform::sleepMs(kIdleMs);
    }
    platform::close(&file_);
}

void RecordWriter::reportLost()
{
    const uint64_t count = lost_.count.load(std::memory_order_relaxed);
    if (count == lostReported_)
        return;
    const int64_t first = lost_.firstNs.exchange(0, std::memory_order_relaxed);
    const int64_t last = lost_.lastNs.load(std::memory_order_relaxed);
    note("# lost " + std::to_string(count - lostReported_) + " calls from " + wallText(first) +
         " to " + wallText(std::max(first, last)) + ": the queue was full; they ran unrecorded");
    lostReported_ = count;
}

void RecordWriter::note(const std::string &line)
{
    out_ += line;
    out_ += '\n';
}

bool RecordWriter::ensureOpen()
{
    if (file_.fd >= 0 && platform::stillAt(file_, settings_.file))
        return true;
    if (file_.fd >= 0) {
        platform::close(&file_);
        reason_ = "the file was removed or replaced";
        unwrittenFrom_ = unwrittenFrom_ ? unwrittenFrom_ : platform::wallNow();
    }
    std::string error;
    if (!platform::openAppend(settings_.file, &file_, &error)) {
        reason_ = "cannot open " + settings_.file + ": " + error;
        return false;
    }
    size_ = platform::fileSize(file_);
    cutLine_ = false;
    std::string opening = header_;
    if (size_ > 0)
        opening = "\n" + opening;
    std::string failure;
    if (platform::write(file_, opening.data(), opening.size(), &failure) !=
        static_cast<long>(opening.size())) {
        reason_ = failure;
        platform::close(&file_);
        return false;
    }
    size_ += static_cast<int64_t>(opening.size());
    return true;
}

void RecordWriter::rotate()
{
    platform::close(&file_);
    const std::string &f = settings_.file;
    if (settings_.keep == 0) {
        platform::removeFile(f);
        return;
    }
    platform::removeFile(f + "." + std::to_string(settings_.keep));
    for (int i = settings_.keep - 1; i >= 1; --i)
        platform::renameFile(f + "." + std::to_string(i), f + "." + std::to_string(i + 1));
    platform::renameFile(f, f + ".1");
}

void RecordWriter::flush()
{
    // Within the size limit a file takes whole lines, at least one.
    while (!out_.empty()) {
        ensureOpen();
        std::size_t piece = out_.size();
        if (file_.fd >= 0 && size_ + static_cast<int64_t>(piece) > settings_.size) {
            const auto room = static_cast<std::size_t>(std::max<int64_t>(settings_.size - size_, 0));
            const std::size_t end = room ? out_.rfind('\n', room - 1) : std::string::npos;
            if (end == std::string::npos && size_ > static_cast<int64_t>(header_.size()) + 1) {
                rotate();
                continue;
            }
            if (end != std::string::npos)
                piece = end + 1;
            else
                piece = out_.find('\n') + 1;
        }
        if (!writePiece(piece))
            return;
    }
}

bool RecordWriter::writePiece(std::size_t piece)
{
    std::string error;
    long written = -1;
    if (ensureOpen() && writeNote(&error)) {
        written = platform::write(file_, out_.data(), piece, &error);
        if (written == static_cast<long>(piece)) {
            size_ += written;
            out_.erase(0, piece);
            return true;
        }
    }
    // The lines not wholly written, this piece's and what follows: nothing
    // waits for a disk.
    std::size_t lineStart = 0;
    if (written > 0) {
        size_ += written;
        cutLine_ = out_[static_cast<std::size_t>(written) - 1] != '\n';
        lineStart = out_.rfind('\n', static_cast<std::size_t>(written) - 1) + 1;
    }
    if (!error.empty())
        reason_ = error;
    if (!unwritten_)
        unwrittenFrom_ = platform::wallNow();
    unwrittenTo_ = platform::wallNow();
    unwritten_ += static_cast<uint64_t>(std::count(out_.begin() + static_cast<long>(lineStart), out_.end(), '\n'));
    out_.clear();
    return false;
}

bool RecordWriter::writeNote(std::string *error)
{
    if (!unwritten_)
        return true;
    const std::string note = std::string(cutLine_ ? "\n" : "") + "# " + std::to_string(unwritten_) +
                             " lines could not be written from " + wallText(unwrittenFrom_) + " to " +
                             wallText(unwrittenTo_) + ": " + reason_ + "\n";
    const long n = platform::write(file_, note.data(), note.size(), error);
    if (n > 0)
        size_ += n;
    if (n != static_cast<long>(note.size())) {
        cutLine_ = n > 0 && note[static_cast<std::size_t>(n) - 1] != '\n';
        return false;
    }
    unwritten_ = 0;
    unwrittenFrom_ = 0;
    cutLine_ = false;
    return true;
}

} // namespace mfrecorder
