#include "ethernet/mailbox/mailbox_file.h"

#include <windows.h>

namespace mf::mailbox {

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Only a disk file is kept; anything else (a pipe, a console, a device) is
// closed again. CreateFile opens no directory without
// FILE_FLAG_BACKUP_SEMANTICS, and returns at once for a pipe with no free
// instance.
FileHandle keepIfDiskFile(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        return kNoFile;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return kNoFile;
    }
    return reinterpret_cast<FileHandle>(handle);
}

HANDLE openHandle(const char *name, DWORD access, DWORD disposition)
{
    return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

FileHandle openRegularForReading(const char *name)
{
    return keepIfDiskFile(openHandle(name, GENERIC_READ, OPEN_EXISTING));
}

FileHandle openRegularForWriting(const char *name)
{
    // Emptied only once it is known to be a disk file.
    const FileHandle file = keepIfDiskFile(openHandle(name, GENERIC_WRITE, OPEN_ALWAYS));
    if (file != kNoFile && !SetEndOfFile(handleOf(file))) {
        closeFile(file);
        return kNoFile;
    }
    return file;
}

int64_t fileLength(FileHandle file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(file), &size))
        return -1;
    return size.QuadPart;
}

int32_t readSome(FileHandle file, uint8_t *buffer, int32_t count)
{
    DWORD got = 0;
    if (!ReadFile(handleOf(file), buffer, static_cast<DWORD>(count), &got, nullptr))
        return -1;
    return static_cast<int32_t>(got);
}

// A disk file takes all the bytes of a WriteFile or fails it (a full disk,
// a quota); a write that takes none is taken as a failure as well.
bool writeAll(FileHandle file, const uint8_t *data, int32_t count)
{
    DWORD left = static_cast<DWORD>(count);
    while (left > 0) {
        DWORD put = 0;
        if (!WriteFile(handleOf(file), data, left, &put, nullptr) || put == 0)
            return false;
        data += put;
        left -= put;
    }
    return true;
}

bool closeFile(FileHandle file)
{
    return file == kNoFile || CloseHandle(handleOf(file));
}

} // namespace mf::mailbox
