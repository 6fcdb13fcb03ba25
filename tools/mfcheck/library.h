// The library as a host would load it: one pointer per export of the list,
// of the type MacroFunction.h gives it, and what the loader made of the file.
#pragma once

#include "MacroFunction.h"
#include "serial/decoder/convention.h"

#include <optional>
#include <string>
#include <vector>

namespace mfcheck {

struct ExportTable {
#define MF_EXPORT_FUNCTION(ordinal, name) MF_##name##_FN name;
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) void *entry;
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};

struct ExportSymbol {
    int ordinal;
    const char *name;
};

// The export list, in ordinal order.
const std::vector<ExportSymbol> &exportList();

struct LoadedLibrary {
    void *handle = nullptr;
    std::string file;                 // where the loader found it, resolved
    std::string version;              // from the file's name (Linux) or version resource
                                      // (Windows); empty when it has none
    std::vector<std::string> missing; // exports it lacks
    std::vector<std::string> foreign; // exports that resolve to another file
    std::vector<std::string> modules; // every file loaded with it, full paths
    // What the platform adds: the host's conventions and warnings on
    // Windows, one line each; details for -v.
    std::vector<std::string> notes, warnings, details;
    // The decoder's verdict on the host's Qt core (Windows).
    std::optional<mf::decoder::Convention> hostConvention;
    ExportTable exports{};
};

// The default file a host in hostDir loads (empty: the loader's search).
std::string defaultLibrary(const std::string &hostDir);

// Loads a module the host loads before the library (a plugin, its Qt), as
// the host does; false with *error when it cannot.
bool preload(const std::string &path, std::string *error);

// Loads path and resolves the list; false with *error when it cannot load.
bool loadLibrary(const std::string &path, LoadedLibrary *library, std::string *error);

} // namespace mfcheck
