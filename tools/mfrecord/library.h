// The library --replay makes calls on, loaded by path as a host loads it;
// one file per platform beneath.
#pragma once

#include <string>

namespace mfrecord {

// The library, kept loaded until the process ends; nullptr with *error set.
void *loadLibrary(const std::string &path, std::string *error);
void *librarySymbol(void *library, const char *name);
// The file name a host loads.
extern const char *const kDefaultLibrary;

} // namespace mfrecord
