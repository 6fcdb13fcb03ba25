// Every function of the export list is declared by the public header, with
// a pointer type MF_<name>_FN of exactly its declaration: a drift stops the
// build.
#include "MacroFunction.h"

#include <type_traits>

#define MF_EXPORT_FUNCTION(ordinal, name)                                                     \
    static_assert(std::is_same_v<MF_##name##_FN, decltype(&::name)>,                          \
                  "MF_" #name "_FN is not the type of " #name "'s declaration");
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry)
#include "mf_exports.inc"
