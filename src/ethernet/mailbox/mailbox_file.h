// Private to the library: opening the mailbox files. Only a regular file
// (or a link to one) is opened; any other kind of name (a FIFO, a
// directory, a device) counts as a file that cannot be opened, and no open
// waits for a peer. The descriptors are the C runtime's, for QFile.
#ifndef MF_ETHERNET_MAILBOX_FILE_H
#define MF_ETHERNET_MAILBOX_FILE_H

namespace mf::mailbox {

// For reading from the start; -1 when name is missing, not a regular file
// or cannot be opened.
int openRegularForReading(const char *name);

// Created when missing, emptied when it exists; -1 when name is not a
// regular file or cannot be created or emptied.
int openRegularForWriting(const char *name);

void closeDescriptor(int fd);

} // namespace mf::mailbox

#endif
