// A numeric locale whose radix character is not a point, selected for one
// test. One file per platform: radix_locale_posix.cpp builds glibc locales
// from the system's sources into a temporary directory, radix_locale_win.cpp
// names the C runtime's own.
#pragma once

#include <vector>

namespace valuetest {

// The locales to try: a comma, and where the platform has one a radix of
// two bytes in UTF-8 (U+066B).
std::vector<const char *> radixLocaleNames();

// Makes name the LC_NUMERIC locale; false when the machine cannot.
bool selectRadixLocale(const char *name);

// Back to the "C" locale.
void restoreCLocale();

} // namespace valuetest
