// The loader calls behind Library: dlopen on POSIX systems, LoadLibrary on
// Windows.
#pragma once

#include <string>

namespace mfhost {

// The library's file name when --library names none, and where a bare name
// is looked for, for --help.
extern const char *const kDefaultLibrary;
extern const char *const kLibrarySearch;

// Loads path; nullptr when it cannot, *error then says why. *location is
// where the loader found the file.
void *loadLibrary(const std::string &path, std::string *location, std::string *error);
// nullptr when the file has no such export.
void *findExport(void *handle, const char *name);
void unloadLibrary(void *handle);

} // namespace mfhost
