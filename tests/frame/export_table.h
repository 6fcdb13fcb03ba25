// The library's export table: every name it exports, in ordinal order from 1,
// as src/frame/exports.txt lists them.
#ifndef MF_TESTS_EXPORT_TABLE_H
#define MF_TESTS_EXPORT_TABLE_H

#include <array>

namespace mftest {

inline constexpr std::array kExportTable = {
#define MF_EXPORT_FUNCTION(ordinal, name) #name,
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) symbol,
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};
static_assert(kExportTable.size() == 41);

} // namespace mftest

#endif
