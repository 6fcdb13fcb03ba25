// Compiled with no include path but the public header's and no Qt at all.
#include "MacroFunction.h"

#include <cstdio>

int main()
{
    MacroFunction object;
    (void)object;
    if (SWAPW(0x12345678) != 0x56781234 || LOWord(-1) != 65535) {
        std::puts("unexpected result through the shared library");
        return 1;
    }
    return 0;
}
