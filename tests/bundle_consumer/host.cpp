// A host of the bundle in C++98 or later: links the DLL through its import
// library, and resolves the same exports at run time by name and by the
// ordinals of MacroFunction.def, through the header's pointer types.
#include <MacroFunction.h>

#include <windows.h>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    std::printf("bundle consumer: %s %s\n", what, ok ? "ok" : "WRONG");
    if (!ok)
        ++failures;
}

template <typename Fn> Fn resolve(HMODULE dll, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
}

} // namespace

int main()
{
    MacroFunction object; // the thiscall constructor, through the import library
    (void)object;
    check(SWAPB(0x1234) == 0x00123412, "SWAPB linked");

    HMODULE dll = GetModuleHandleA("MacroFunction.dll");
    check(dll != 0, "MacroFunction.dll loaded");
    if (!dll)
        return 1;
    const MF_SWAPB_FN swapb = resolve<MF_SWAPB_FN>(dll, "SWAPB");
    const MF_CRC_FN crc = resolve<MF_CRC_FN>(dll, "CRC");
    check(swapb && swapb(0x1234) == 0x00123412, "SWAPB by name");
    const unsigned char frame[] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03};
    check(crc && crc(frame, 6) == static_cast<int32_t>(0xFFFF8776), "CRC by name");
    // Ordinals as lib/MacroFunction.def gives them.
    check(resolve<MF_SWAPB_FN>(dll, MAKEINTRESOURCEA(27)) == swapb, "SWAPB at ordinal 27");
    check(resolve<MF_CRC_FN>(dll, MAKEINTRESOURCEA(7)) == crc, "CRC at ordinal 7");
    check(GetProcAddress(dll, MAKEINTRESOURCEA(34)) ==
              GetProcAddress(dll, "_ZN13MacroFunctionC1Ev"),
          "constructor entry at ordinal 34");
    return failures == 0 ? 0 : 1;
}
