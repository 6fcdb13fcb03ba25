// A stand-in QtCore4.dll: every function MacroFunction.dll imports from it,
// and those the decoder reads, at one entry that starts with an instruction
// the decoder does not know (addr32 nop) and counts the calls that reach it.
extern "C" {
__attribute__((used)) int mf_stand_in_calls = 0;
}

asm(".text\n"
    ".globl _mf_stand_in_unreadable\n"
    "_mf_stand_in_unreadable:\n"
    "    .byte 0x67, 0x90\n"
    "    incl _mf_stand_in_calls\n"
    "    xorl %eax, %eax\n"
    "    xorl %edx, %edx\n"
    "    ret\n");
