/*
 * Checks the shared library against kExportTable in two ways: the names nm lists must equal the
 * table as a set, and dlsym must find each name once the library is loaded.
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

std::set<std::string> definedDynamicSymbols(const char *path)
{
    const std::string command = std::string("nm -D --defined-only --format=posix '") + path + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    // An empty set makes the comparison fail, so a pipe that did not open cannot pass for a match.
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        // The POSIX format puts the name first, so the text before the first blank is the symbol.
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

TEST(ExportSurface, DynamicSymbolTableHoldsExactlyTheListedNames)
{
    EXPECT_EQ(definedDynamicSymbols(MF_LIBRARY_PATH),
              std::set<std::string>(kExportTable.begin(), kExportTable.end()));
}

TEST(ExportSurface, EveryListedNameResolvesAndUnloadIsClean)
{
    void *library = dlopen(MF_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char *name : kExportTable)
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlclose(library), 0);
}

} // namespace
