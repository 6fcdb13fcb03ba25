// The recorder's own thread: takes the entries from the queue, writes their
// lines, keeps the record within its size, and says in the record what it
// could not record (a full queue) or not write (a full disk, a removed
// folder) once it can write again.
#pragma once

#include "platform.h"
#include "record_queue.h"
#include "settings.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace mfrecorder {

// What the callers count when the queue is full.
struct LostCalls {
    std::atomic<uint64_t> count{0};
    std::atomic<int64_t> firstNs{0}; // 0: none since the last report
    std::atomic<int64_t> lastNs{0};

    void note(int64_t wallNs);
};

class RecordWriter {
public:
    RecordWriter(RecordQueue &queue, LostCalls &lost) : queue_(queue), lost_(lost) {}

    // header: the lines that open each file of the record.
    bool start(const Settings &settings, const std::string &header);
    // Writes what the queue holds and ends the thread.
    void stop();

private:
    static void run(void *self);
    void loop();
    void reportLost();
    void drain();
    void flush();
    // Writes the first piece bytes of out_; false when the file takes them not.
    bool writePiece(std::size_t piece);
    // The note of lines not written, if any; false when it could not be written.
    bool writeNote(std::string *error);
    bool ensureOpen();
    void rotate();
    void note(const std::string &line);

    RecordQueue &queue_;
    LostCalls &lost_;
    Settings settings_;
    std::string header_;
    platform::File file_;
    std::string out_;
    int64_t size_ = 0;   // of the file as written
    std::atomic<bool> stopping_{false};
    bool running_ = false;
    uint64_t lostReported_ = 0;
    // Lines that could not be written, since when, and why.
    uint64_t unwritten_ = 0;
    int64_t unwrittenFrom_ = 0, unwrittenTo_ = 0;
    std::string reason_;
    bool cutLine_ = false; // the file ends in part of a line
};

} // namespace mfrecorder
