#include "library_platform.h"

#include <dlfcn.h>
#include <link.h>

namespace mfhost {

const char *const kDefaultLibrary = "libMacroFunction.so.1";
const char *const kLibrarySearch = "found beside mfhost";

void *loadLibrary(const std::string &path, std::string *location, std::string *error)
{
    // Kept mapped after dlclose: the client socket the library made lives on
    // in the application thread until the process ends.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        *error = dlerror();
        return nullptr;
    }
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        *location = map->l_name;
    else
        *location = path;
    return handle;
}

void *findExport(void *handle, const char *name) { return dlsym(handle, name); }

void unloadLibrary(void *handle) { dlclose(handle); }

} // namespace mfhost
