#include "recorder_bench_platform.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace recorder_bench {

// Windows looks for the recorder's import MacroFunction-real.dll beside the
// program first: one copy there serves every recorder the benchmark loads.
std::string placeRecorder(const std::string &settings, std::string *folder)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    const fs::path real = fs::path(self).parent_path() / "MacroFunction-real.dll";
    if (!fs::exists(real))
        fs::copy_file(fs::path(MF_RECORDER_DIR) / "MacroFunction-real.dll", real);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    fs::path dir;
    for (unsigned i = GetTickCount();; ++i) {
        dir = fs::path(temp) / ("mfrecorder-bench-" + std::to_string(i));
        if (fs::create_directory(dir))
            break;
    }
    fs::copy_file(fs::path(MF_RECORDER_DIR) / "MacroFunction.dll", dir / "MacroFunction.dll");
    std::ofstream(dir / "MacroFunction-recorder.ini") << settings;
    *folder = dir.string();
    return (dir / "MacroFunction.dll").string();
}

void *load(const std::string &path) { return LoadLibraryA(path.c_str()); }

void *symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

void removeFolder(const std::string &folder)
{
    std::error_code ignored; // the record stays open while the recorder lives
    fs::remove_all(folder, ignored);
}

} // namespace recorder_bench
