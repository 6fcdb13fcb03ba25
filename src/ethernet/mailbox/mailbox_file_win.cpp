#include "ethernet/mailbox/mailbox_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace mf::mailbox {

namespace {

// A handle of a disk file becomes a C runtime descriptor in binary mode;
// anything else (a pipe, a console, a device) is closed again. CreateFile
// opens no directory without FILE_FLAG_BACKUP_SEMANTICS, and returns at once
// for a pipe with no free instance.
int keepIfDiskFile(HANDLE handle, int access)
{
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), access);
    if (fd < 0) {
        CloseHandle(handle);
        return -1;
    }
    _setmode(fd, _O_BINARY);
    return fd;
}

HANDLE openHandle(const char *name, DWORD access, DWORD disposition)
{
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int openRegularForReading(const char *name)
{
    return keepIfDiskFile(openHandle(name, GENERIC_READ, OPEN_EXISTING), _O_RDONLY);
}

int openRegularForWriting(const char *name)
{
    // Emptied only once it is known to be a disk file.
    HANDLE handle = openHandle(name, GENERIC_WRITE, OPEN_ALWAYS);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
        !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return -1;
    }
    return keepIfDiskFile(handle, _O_WRONLY);
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        _close(fd);
}

} // namespace mf::mailbox
