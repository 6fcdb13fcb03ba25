/*
 * Loads the library under test through the dynamic loader and records what the load did: the real
 * file and its version, the modules that came in with it and the address of each listed export. A
 * module list taken before dlopen is compared with one taken after it, so those steps must keep
 * their order. Resolver then fills the export table and notes names that are missing or that
 * another module supplies.
 */
#include "library.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace mfcheck {
namespace {

// Follows symbolic links so that two spellings of one file compare equal; a path realpath cannot
// resolve comes back unchanged.
std::string resolved(const std::string &path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

class Resolver {
public:
    Resolver(void *handle, LoadedLibrary *library) : handle_(handle), library_(library) {}

    template <typename Fn>
    void operator()(Fn &slot, const char *name)
    {
        void *symbol = dlsym(handle_, name);
        if (!symbol) {
            // The slot is left as it was, so missing must be looked at before calling through the
            // table.
            library_->missing.push_back(name);
            return;
        }
        // dlsym also searches what the library depends on.
        Dl_info info{};
        if (!dladdr(symbol, &info) || !info.dli_fname || resolved(info.dli_fname) != library_->file)
            library_->foreign.push_back(name);
        slot = reinterpret_cast<Fn>(symbol);
    }

private:
    void *handle_;
    LoadedLibrary *library_;
};

void resolveAll(Resolver &r, ExportTable &t)
{
#define MF_EXPORT_FUNCTION(ordinal, name) r(t.name, #name);
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) r(t.entry, symbol);
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
}

int addModule(dl_phdr_info *info, size_t, void *data)
{
    auto *modules = static_cast<std::vector<std::string> *>(data);
    // The main program is normally listed with an empty name and is left out.
    if (info->dlpi_name && *info->dlpi_name)
        modules->push_back(resolved(info->dlpi_name));
    return 0;
}

std::vector<std::string> loadedModules()
{
    std::vector<std::string> modules;
    dl_iterate_phdr(addModule, &modules);
    return modules;
}

} // namespace

std::string defaultLibrary(const std::string &hostDir)
{
    const std::string name = "libMacroFunction.so.1";
    struct stat info {};
    if (!hostDir.empty() && stat((hostDir + "/" + name).c_str(), &info) == 0)
        return hostDir + "/" + name;
    return name;
}

// RTLD_GLOBAL offers the module's symbols to libraries loaded after it, whereas loadLibrary keeps
// its own with RTLD_LOCAL.
bool preload(const std::string &path, std::string *error)
{
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return true;
    *error = dlerror();
    return false;
}

bool loadLibrary(const std::string &path, LoadedLibrary *library, std::string *error)
{
    const std::vector<std::string> before = loadedModules();
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = dlerror();
        return false;
    }
    library->handle = handle;
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        library->file = resolved(map->l_name);
    else
        library->file = resolved(path);
    const std::string_view file = library->file;
    // The version is what follows the last ".so." of the resolved file: "libX.so.1.0.2" gives
    // "1.0.2", and a name ending in plain ".so" leaves the version unset.
    const size_t so = file.rfind(".so.");
    if (so != std::string_view::npos)
        library->version = std::string(file.substr(so + 4));
    for (const std::string &module : loadedModules()) {
        bool old = false;
        for (const std::string &seen : before)
            old = old || seen == module;
        if (!old)
            library->modules.push_back(module);
    }
    Resolver resolver(handle, library);
    resolveAll(resolver, library->exports);
    return true;
}

} // namespace mfcheck
