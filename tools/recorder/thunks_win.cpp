// The exported names, 32-bit Windows: each jumps through
// mf_recorder_wrappers to its wrapper, leaving the stack and ECX (the
// object of a constructor entry) as the caller made them. cdecl names carry
// one leading underscore.
#define MF_THUNK(ordinal, symbol)                                                         \
    asm(".text\n"                                                                         \
        ".globl _" symbol "\n"                                                            \
        ".p2align 4\n_" symbol ":\n"                                                      \
        "\tjmp *_mf_recorder_wrappers+4*(" #ordinal "-1)\n");
#define MF_EXPORT_FUNCTION(ordinal, name) MF_THUNK(ordinal, #name)
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_THUNK(ordinal, symbol)
#include "mf_exports.inc"
