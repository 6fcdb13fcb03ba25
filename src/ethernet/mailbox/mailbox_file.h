// Private to the library: the mailbox files through the system's own calls,
// one file per platform (mailbox_file_posix.cpp, mailbox_file_win.cpp),
// chosen in CMake. Only a regular file (or a link to one) is opened; any
// other kind of name (a FIFO, a directory, a device) counts as a file that
// cannot be opened, and no open waits for a peer.
#ifndef MF_ETHERNET_MAILBOX_FILE_H
#define MF_ETHERNET_MAILBOX_FILE_H

#include <cstdint>

namespace mf::mailbox {

// The platform's handle of an open file: a descriptor on POSIX systems, a
// HANDLE on Windows, whose INVALID_HANDLE_VALUE is kNoFile as well.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// For reading from the start; kNoFile when name is missing, not a regular
// file or cannot be opened.
FileHandle openRegularForReading(const char *name);

// Created when missing, emptied when it exists; kNoFile when name is not a
// regular file or cannot be created or emptied.
FileHandle openRegularForWriting(const char *name);

// The file's length in bytes; -1 when the system cannot tell.
int64_t fileLength(FileHandle file);

// Reads up to count bytes into buffer. Result: bytes read, 0 at the end of
// the file, -1 on an error.
int32_t readSome(FileHandle file, uint8_t *buffer, int32_t count);

// true when every one of the count bytes went to the file; false when it
// took fewer (full file system, a file size limit, any write error).
bool writeAll(FileHandle file, const uint8_t *data, int32_t count);

// Closes file (nothing for kNoFile). false when the system reports that
// bytes written before may not have reached the file.
bool closeFile(FileHandle file);

} // namespace mf::mailbox

#endif
