#include "library_platform.h"

#include <windows.h>

#include <string>

namespace mfhost {

const char *const kDefaultLibrary = "MacroFunction.dll";

namespace {

std::string systemText(DWORD error)
{
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

std::string modulePath(HMODULE module, const std::string &fallback)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : fallback;
}

} // namespace

// A bare name is looked for beside mfhost.exe first, as Windows' loader does.
void *loadLibrary(const std::string &path, std::string *location, std::string *error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        *error = systemText(GetLastError());
        return nullptr;
    }
    *location = modulePath(module, path);
    return reinterpret_cast<void *>(module);
}

void *findExport(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

// Left loaded: the client socket the library made lives on in the
// application thread until the process ends.
void unloadLibrary(void *) {}

} // namespace mfhost
