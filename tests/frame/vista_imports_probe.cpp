// A DLL that imports what Windows XP lacks, for the check that must refuse it.
#include <windows.h>

extern "C" __declspec(dllexport) ULONGLONG probeVistaImports()
{
    CONDITION_VARIABLE ready;
    InitializeConditionVariable(&ready);
    WakeConditionVariable(&ready);
    return GetTickCount64();
}
