// The library's exports as the host resolves them: one pointer per name, of
// the type MacroFunction.h gives it, filled by name from the loaded file.
#pragma once

#include "MacroFunction.h"
#include "constructor_entry.h"

#include <string>
#include <vector>

namespace mfhost {

// One member per export of src/frame/exports.txt, in ordinal order.
struct ExportTable {
#define MF_EXPORT_FUNCTION(ordinal, name) MF_##name##_FN name;
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) ConstructorEntry entry;
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};

inline constexpr int kExportCount = 0
#define MF_EXPORT_FUNCTION(ordinal, name) +1
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) +1
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
    ;

// The loaded library; unloads on destruction.
class Library {
public:
    // Loads path (a bare file name goes through the loader's search) and
    // resolves every export. Throws StartError naming each missing one.
    explicit Library(const std::string &path);
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    const ExportTable &exports() const { return table_; }
    // Where the loader found the file.
    const std::string &location() const { return location_; }

private:
    void *handle_ = nullptr;
    ExportTable table_{};
    std::string location_;
};

} // namespace mfhost
