/* A C host of the bundle: the header as C99, linked through pkg-config's
 * flags. */
#include <MacroFunction.h>

#include <stdio.h>

int main(void)
{
    unsigned char text[48];
    const int32_t length = FLOAT2ASCII(text, 120274.5703125f);
    const int ok = length == 13 && text[12] == '2' && LOWord(-1) == 65535;
    printf("bundle consumer (C): FLOAT2ASCII gives %s, %s\n", (const char *)text, ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}
