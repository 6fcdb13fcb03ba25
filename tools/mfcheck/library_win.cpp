/*
 * Loads the library under test with the Windows loader and describes the result: its path,
 * resource version, newly loaded modules, exports by name and by ordinal, and the Qt core that
 * goes with it. The module handles are listed before and after the load, and their difference
 * becomes the library's modules, which the Qt check then reads along with the whole process list.
 * Findings gather in one LoadedLibrary as warnings, notes and details. Only a failed load makes
 * loadLibrary return false; doubts found afterwards are recorded and the load still counts.
 */
#include "library.h"
#include "port_code.h"
#include "system_text.h"

#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mfcheck {
namespace {


std::string modulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A length equal to MAX_PATH means the name was cut off, so it is dropped rather than passed
    // on as a wrong path.
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string baseName(const std::string &path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder comes without its trailing separator: "C:\host\a.dll" gives "C:\host", and a bare
// file name gives an empty string.
std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fullPath(const std::string &path)
{
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small the call returns the size it needs, which is above the limit,
    // so the path is then used as given.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::vector<HMODULE> processModules()
{
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules.data(),
                            DWORD(modules.size() * sizeof(HMODULE)), &needed))
        return {};
    // needed is the size in bytes of the full list and may exceed the buffer, so the count is held
    // to the 1024 handles there is room for.
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    return modules;
}

bool isQtCore(const std::string &path)
{
    return mf::decoder::isQt4CoreName(baseName(path));
}

// Fills one table slot per call. GetProcAddress follows forwarded exports, so an address can lie
// in another module; such a name is listed as foreign but its slot is still filled.
class Resolver {
public:
    Resolver(HMODULE module, LoadedLibrary *library) : module_(module), library_(library) {}

    template <typename Fn>
    void operator()(Fn &slot, const char *name)
    {
        FARPROC symbol = GetProcAddress(module_, name);
        if (!symbol) {
            library_->missing.push_back(name);
            return;
        }
        HMODULE owner = nullptr;
        // The lookup goes by address and leaves the reference count alone, so there is no handle
        // to release afterwards.
        if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCSTR>(symbol), &owner) ||
            owner != module_)
            library_->foreign.push_back(name);
        slot = reinterpret_cast<Fn>(reinterpret_cast<void *>(symbol));
    }

private:
    HMODULE module_;
    LoadedLibrary *library_;
};

void resolveAll(Resolver &r, ExportTable &t)
{
// For plain functions the field in the table and the exported symbol share one name; constructors
// give the symbol as a separate string because it is no usable field name.
#define MF_EXPORT_FUNCTION(ordinal, name) r(t.name, #name);
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) r(t.entry, symbol);
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
}

// Each export of the list under its ordinal too.
void checkOrdinals(HMODULE module, LoadedLibrary *library)
{
    for (const ExportSymbol &symbol : exportList()) {
        FARPROC byName = GetProcAddress(module, symbol.name);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(symbol.ordinal));
        // A missing name was already recorded by Resolver and is passed over here. A name that
        // exists while its ordinal leads nowhere, or to another address, gives a warning.
        if (byName && byName != byOrdinal)
            library->warnings.push_back("ordinal " + std::to_string(symbol.ordinal) + " is not " +
                                        symbol.name);
    }
}

// Reads the Qt core's file from disk, not its mapped image, and has the decoder judge which
// calling conventions it shows. The verdict is stored as the host's convention even when it is
// CannotTell, which adds a warning with the reason.
void judgeQt(const std::string &qtCore, LoadedLibrary *library)
{
    std::ifstream in(qtCore, std::ios::binary);
    // A file that cannot be opened yields no characters, so it ends up in the same branch as an
    // empty one.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        library->warnings.push_back("cannot read " + qtCore + " for its conventions");
        return;
    }
    const mf::decoder::Verdict verdict = mf::decoder::judge(mf::decoder::PeImage(std::move(bytes)));
    library->hostConvention = verdict.convention;
    library->notes.push_back(std::string("host's conventions: ") + conventionName(verdict.convention));
    if (verdict.convention == mf::decoder::Convention::CannotTell)
        library->warnings.push_back("the conventions of " + qtCore + " cannot be told: " +
                                    verdict.reason);
    for (const std::string &line : verdict.evidence)
        library->details.push_back("  " + line);
}

void checkQt(const std::string &hostDir, LoadedLibrary *library)
{
    const std::string bound = modulePath(GetModuleHandleA("QtCore4.dll"));
    std::vector<std::string> cores;
    for (const std::string &module : library->modules)
        if (isQtCore(module))
            cores.push_back(module);
    // A Qt core that was in the process before the library is absent from library->modules, so the
    // whole process is searched too, without listing a path twice.
    for (HMODULE module : processModules()) {
        const std::string path = modulePath(module);
        if (isQtCore(path) && std::find(cores.begin(), cores.end(), path) == cores.end())
            cores.push_back(path);
    }
    if (bound.empty()) {
        library->warnings.push_back("no QtCore4.dll is loaded for the library");
        return;
    }
    library->notes.push_back("QtCore4.dll bound: " + bound);
    // Both folders are compared in lower case because Windows paths ignore case, and hostDir is
    // made absolute first so that a relative one can match.
    if (!hostDir.empty() && lower(folderOf(bound)) != lower(fullPath(hostDir)))
        library->warnings.push_back("the QtCore4.dll the library bound to is not the host "
                                    "folder's: " + bound);
    if (cores.size() > 1)
        for (const std::string &core : cores)
            if (core != bound)
                library->warnings.push_back("a second Qt core is loaded: " + core);
    judgeQt(bound, library);
}

// The file version of the module's version resource, "a.b.c.d"; empty
// when it has none. Read from the mapped module, as loaded.
std::string resourceVersion(HMODULE module)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const auto *data = loaded ? static_cast<const unsigned char *>(LockResource(loaded)) : nullptr;
    const DWORD size = found ? SizeofResource(module, found) : 0;
    // VS_VERSIONINFO: three WORDs, L"VS_VERSION_INFO", padding to 32 bits,
    // then the fixed part.
    const size_t fixedAt = 40;
    if (!data || size < fixedAt + sizeof(VS_FIXEDFILEINFO))
        return {};
    VS_FIXEDFILEINFO fixed;
    memcpy(&fixed, data + fixedAt, sizeof fixed);
    // The signature confirms that the fixed part really starts at that offset; otherwise no
    // version is reported.
    if (fixed.dwSignature != 0xFEEF04BD)
        return {};
    return std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed.dwFileVersionLS));
}

} // namespace

// With a host folder the result is that folder's file whether or not it exists, so a missing file
// shows up as a failed load instead of a search elsewhere.
std::string defaultLibrary(const std::string &hostDir)
{
    const std::string name = "MacroFunction.dll";
    if (hostDir.empty())
        return name;
    return fullPath(hostDir) + "\\" + name;
}

bool preload(const std::string &path, std::string *error)
{
    const bool hasFolder = path.find_first_of("\\/") != std::string::npos;
    // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path, hence fullPath; a bare name goes
    // through the normal search.
    if (hasFolder ? LoadLibraryExA(fullPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                  : LoadLibraryA(path.c_str()))
        return true;
    *error = mftool::systemText(GetLastError());
    return false;
}

// A path with a folder is loaded with that folder first in the search for
// its imports, as the host's own folder comes first for the host.
bool loadLibrary(const std::string &path, LoadedLibrary *library, std::string *error)
{
    // This must be taken before the load, or the library and its imports would look as if they had
    // been there already.
    std::vector<HMODULE> before = processModules();
    const bool hasFolder = path.find_first_of("\\/") != std::string::npos;
    HMODULE module = hasFolder ? LoadLibraryExA(fullPath(path).c_str(), nullptr,
                                                LOAD_WITH_ALTERED_SEARCH_PATH)
                               : LoadLibraryA(path.c_str());
    if (!module) {
        *error = mftool::systemText(GetLastError());
        return false;
    }
    library->handle = module;
    library->file = modulePath(module);
    library->version = resourceVersion(module);
    for (HMODULE loaded : processModules())
        if (std::find(before.begin(), before.end(), loaded) == before.end())
            library->modules.push_back(modulePath(loaded));
    Resolver resolver(module, library);
    resolveAll(resolver, library->exports);
    checkOrdinals(module, library);
    const std::string folder = folderOf(library->file);
    // A library loaded by bare name was found by the loader's search, so there is no chosen folder
    // to hold the Qt core against.
    checkQt(hasFolder ? folder : std::string(), library);
    return true;
}

} // namespace mfcheck
