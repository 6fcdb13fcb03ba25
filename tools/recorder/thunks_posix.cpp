// The exported names, x86_64: each jumps through mf_recorder_wrappers to
// its wrapper, leaving registers and stack as the caller made them.
#define MF_THUNK(ordinal, symbol)                                                         \
    asm(".text\n"                                                                         \
        ".globl " symbol "\n"                                                             \
        ".type " symbol ", @function\n"                                                   \
        ".p2align 4\n" symbol ":\n"                                                       \
        "\tendbr64\n"                                                                     \
        "\tjmp *mf_recorder_wrappers+8*(" #ordinal "-1)(%rip)\n"                          \
        ".size " symbol ", .-" symbol "\n");
#define MF_EXPORT_FUNCTION(ordinal, name) MF_THUNK(ordinal, #name)
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_THUNK(ordinal, symbol)
#include "mf_exports.inc"
