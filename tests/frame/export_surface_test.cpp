/*
 * Compares the library's exports as sets of names: the subsystems' lists against the ordinal
 * table, then the shared library's dynamic symbols against those lists. A missing name fails a
 * comparison just as an extra one does, while order plays no part. The last test loads the library
 * and looks up each listed name.
 */
#include "export_table.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using mftest::kExportTable;

// The names the subsystems list beside their sources.
const std::set<std::string> kBuilt = {
#include "built_exports.inc"
};

std::set<std::string> definedDynamicSymbols(const char *path)
{
    const std::string command = std::string("nm -D --defined-only --format=posix '") + path + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    // An empty set makes the comparison in the caller fail, so an nm that cannot be started does
    // not pass unnoticed.
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        // The posix format puts the name first on the line, so it ends at the first space.
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

TEST(ExportSurface, TheSubsystemsListExactlyTheTable)
{
    EXPECT_EQ(kBuilt, std::set<std::string>(kExportTable.begin(), kExportTable.end()));
}

TEST(ExportSurface, DynamicSymbolTableHoldsExactlyTheBuiltNames)
{
    EXPECT_EQ(definedDynamicSymbols(MF_LIBRARY_PATH), kBuilt);
}

TEST(ExportSurface, EveryBuiltNameResolvesAndUnloadIsClean)
{
    void *library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const auto &name : kBuilt)
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
