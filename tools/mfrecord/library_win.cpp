#include "library.h"

#include <windows.h>

namespace mfrecord {

const char *const kDefaultLibrary = "MacroFunction.dll";

void *loadLibrary(const std::string &path, std::string *error)
{
    // A DLL named by its path finds the Qt it imports in its own folder
    // first; one named alone is searched for as a host's would be.
    const bool hasFolder = path.find_first_of("\\/") != std::string::npos;
    HMODULE library = hasFolder ? LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                : LoadLibraryA(path.c_str());
    if (!library)
        *error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void *>(library);
}

void *librarySymbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace mfrecord
