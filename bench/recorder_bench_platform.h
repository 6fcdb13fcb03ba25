// Loading the recorder and the real library for the recorder's benchmark,
// one file per platform.
#pragma once

#include <string>

namespace recorder_bench {

// A new folder holding a copy of the recorder, with settings, where the
// recorder finds the real library under its new name; the recorder's path.
std::string placeRecorder(const std::string &settings, std::string *folder);
void *load(const std::string &path);
void *symbol(void *library, const char *name);
// Unloads, where the platform lets the recorder go (Windows keeps it).
void unload(void *library);
void removeFolder(const std::string &folder);

} // namespace recorder_bench
