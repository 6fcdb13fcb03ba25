#include "library.h"

namespace mfcheck {

const std::vector<ExportSymbol> &exportList()
{
    static const std::vector<ExportSymbol> list = {
#define MF_EXPORT_FUNCTION(ordinal, name) {ordinal, #name},
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) {ordinal, symbol},
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
    };
    return list;
}

} // namespace mfcheck
