/*
 * Checks one linked library call and reports by exit code.
 */
#include <MacroFunction.h>

#include <cstdio>

int main()
{
    MacroFunction object;
    (void)object;
    // 0x1234 shifted left gives 0x123400; its old high byte 0x12 fills the bottom.
    const int ok = SWAPB(0x1234) == 0x00123412;
    std::printf("consumer: SWAPB(0x1234) = 0x%08X %s\n", static_cast<unsigned>(SWAPB(0x1234)),
                ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}
