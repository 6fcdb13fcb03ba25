#include "platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mfrecorder::platform {

namespace {

HANDLE writerThread = nullptr;

struct Start {
    void (*run)(void *);
    void *argument;
};
Start start;

DWORD WINAPI threadMain(void *) {
    start.run(start.argument);
    return 0;
}

std::string narrow(const wchar_t *text)
{
    char out[256];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return n > 0 ? std::string(out) : std::string();
}

std::string lastError()
{
    char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   GetLastError(), 0, text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.'))
        s.pop_back();
    return s.empty() ? "error " + std::to_string(GetLastError()) : s;
}

HMODULE ownModule()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModule), &self);
    return self;
}

std::string modulePath(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    return n ? std::string(path, n) : std::string();
}

} // namespace

int64_t wallNow()
{
    FILETIME f;
    GetSystemTimeAsFileTime(&f);
    const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

void localCalendar(int64_t wallNs, int fields[6])
{
    const uint64_t ticks = static_cast<uint64_t>(wallNs / 100 + 116444736000000000LL);
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local;
    SYSTEMTIME t{};
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    const int values[6] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    std::memcpy(fields, values, sizeof values);
}

int64_t monoNow()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency.QuadPart * 1000000000 +
           now.QuadPart % frequency.QuadPart * 1000000000 / frequency.QuadPart;
}

int32_t threadId() { return static_cast<int32_t>(GetCurrentThreadId()); }
int32_t processId() { return static_cast<int32_t>(GetCurrentProcessId()); }
std::string processName() { return modulePath(nullptr); }

std::string ownDirectory()
{
    const std::string path = modulePath(ownModule());
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string zoneText()
{
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    char bias[64];
    std::snprintf(bias, sizeof bias, "UTC%+ld min", -zone.Bias);
    return "Windows zone " + narrow(zone.StandardName) + " / " + narrow(zone.DaylightName) + ", " + bias +
           (kind == TIME_ZONE_ID_UNKNOWN ? ", no daylight saving" : "");
}

void resolveReal(const char *const *names, void **table, int count, std::string *where)
{
    HMODULE real = GetModuleHandleA("MacroFunction-real.dll");
    if (!real)
        return;
    for (int i = 0; i < count; ++i)
        table[i] = reinterpret_cast<void *>(GetProcAddress(real, names[i]));
    if (where)
        *where = modulePath(real);
}

bool startThread(void (*run)(void *), void *argument)
{
    // FreeLibrary would unmap the writer's code under it: the recorder stays
    // loaded until the process ends.
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&ownModule), &pinned);
    start = {run, argument};
    writerThread = CreateThread(nullptr, 0, threadMain, nullptr, 0, nullptr);
    return writerThread != nullptr;
}

// At process exit the system has ended the writer already; the caller
// writes what is left itself.
void joinThread()
{
    if (writerThread)
        WaitForSingleObject(writerThread, INFINITE);
}

void sleepMs(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void onFork(void (*)()) {}

bool openAppend(const std::string &path, File *file, std::string *error)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) {
        *error = lastError();
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return false;
    }
    file->fd = 0;
    file->handle = h;
    file->device = info.dwVolumeSerialNumber;
    file->inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

void close(File *file)
{
    if (file->fd >= 0)
        CloseHandle(file->handle);
    file->fd = -1;
    file->handle = nullptr;
}

long write(File &file, const char *data, std::size_t size, std::string *error)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        const BOOL ok = WriteFile(file.handle, data + done, static_cast<DWORD>(size - done), &n, nullptr);
        if (!ok || n == 0) {
            *error = ok ? "nothing written" : lastError();
            return done ? static_cast<long>(done) : -1;
        }
        done += n;
    }
    return static_cast<long>(done);
}

int64_t fileSize(const File &file)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(file.handle, &size) ? size.QuadPart : 0;
}

bool stillAt(const File &file, const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = GetFileInformationByHandle(h, &info) && info.dwVolumeSerialNumber == file.device &&
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) == file.inode;
    CloseHandle(h);
    return same;
}

bool renameFile(const std::string &from, const std::string &to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFile(const std::string &path) { DeleteFileA(path.c_str()); }

} // namespace mfrecorder::platform
