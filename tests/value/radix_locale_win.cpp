#include "radix_locale.h"

#include <clocale>

namespace valuetest {

// The C runtime's radix is one byte in every code page.
std::vector<const char *> radixLocaleNames() { return {"German_Germany.1252"}; }

bool selectRadixLocale(const char *name) { return std::setlocale(LC_NUMERIC, name) != nullptr; }

void restoreCLocale() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace valuetest
