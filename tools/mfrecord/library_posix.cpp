#include "library.h"

#include <dlfcn.h>

namespace mfrecord {

const char *const kDefaultLibrary = "libMacroFunction.so.1";

void *loadLibrary(const std::string &path, std::string *error)
{
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library)
        *error = dlerror();
    return library;
}

void *librarySymbol(void *library, const char *name) { return dlsym(library, name); }

} // namespace mfrecord
