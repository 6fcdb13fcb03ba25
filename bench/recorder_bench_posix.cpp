#include "recorder_bench_platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace recorder_bench {

std::string placeRecorder(const std::string &settings, std::string *folder)
{
    char name[] = "/tmp/mfrecorder-bench-XXXXXX";
    const fs::path dir = mkdtemp(name);
    for (const char *file : {"libMacroFunction.so.1", "libMacroFunction-real.so.1"})
        fs::copy_file(fs::path(MF_RECORDER_DIR) / file, dir / file);
    std::ofstream(dir / "MacroFunction-recorder.ini") << settings;
    *folder = dir.string();
    return (dir / "libMacroFunction.so.1").string();
}

void *load(const std::string &path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void *symbol(void *library, const char *name) { return dlsym(library, name); }
void unload(void *library) { dlclose(library); }
void removeFolder(const std::string &folder) { fs::remove_all(folder); }

} // namespace recorder_bench
