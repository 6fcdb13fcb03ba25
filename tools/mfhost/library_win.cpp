#include "library_platform.h"
#include "system_text.h"

#include <windows.h>

#include <string>

namespace mfhost {

const char *const kDefaultLibrary = "MacroFunction.dll";
const char *const kLibrarySearch = "beside mfhost.exe, else in the bundle's ..\\bin";

namespace {

std::string modulePath(HMODULE module, const std::string &fallback)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : fallback;
}

// The bundle keeps the DLL in bin\ and mfhost.exe in tools\: bin\ beside
// the folder of mfhost.exe.
std::string bundledLibrary()
{
    const std::string self = modulePath(nullptr, "");
    const size_t slash = self.find_last_of("\\/");
    if (slash == std::string::npos)
        return kDefaultLibrary;
    return self.substr(0, slash) + "\\..\\bin\\" + kDefaultLibrary;
}

} // namespace

// A bare name is looked for beside mfhost.exe first, as Windows' loader does;
// the default name then in the bundle's bin folder. The DLL's own imports
// (Qt's DLLs) are found beside mfhost.exe either way.
void *loadLibrary(const std::string &path, std::string *location, std::string *error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module && path == kDefaultLibrary)
        module = LoadLibraryA(bundledLibrary().c_str());
    if (!module) {
        *error = mftool::systemText(GetLastError());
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
