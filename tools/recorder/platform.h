// The system calls beneath the recorder, one file per platform.
#pragma once

#include <cstdint>
#include <string>

namespace mfrecorder::platform {

int64_t wallNow(); // ns since 1970
int64_t monoNow(); // ns, monotonic
// The local calendar of a wall time: year, month, day, hour, minute, second.
void localCalendar(int64_t wallNs, int fields[6]);
int32_t threadId();
int32_t processId();
std::string processName();
// The folder the recorder's own file lies in.
std::string ownDirectory();
// The zone the time functions read here, as the record's header names it.
std::string zoneText();
// The C++ conventions of the host's Qt as the real library's serial exports
// will judge them, for the record's header.
std::string hostQtConventions();

// The real library's exports by ordinal - 1; where: its path.
void resolveReal(const char *const *names, void **table, int count, std::string *where);

// A thread with every signal blocked; false when none could be made.
bool startThread(void (*run)(void *), void *argument);
void joinThread();
void sleepMs(int milliseconds);
// Runs child in a child process after a fork, once registered.
void onFork(void (*child)());

// The record's file.
struct File {
    int fd = -1;            // -1 closed
    void *handle = nullptr; // the file's handle where the system has no descriptors
    uint64_t device = 0, inode = 0;
};
// Opens path for appending, creating it; false with *error set.
bool openAppend(const std::string &path, File *file, std::string *error);
void close(File *file);
// The bytes written, or -1 with *error set.
long write(File &file, const char *data, std::size_t size, std::string *error);
int64_t fileSize(const File &file);
// Whether path still names file (not removed nor replaced).
bool stillAt(const File &file, const std::string &path);
bool renameFile(const std::string &from, const std::string &to);
void removeFile(const std::string &path);

} // namespace mfrecorder::platform
