// A DLL with exports of its own and none of Qt's.
extern "C" __declspec(dllexport) int unrelated_sum(int a, int b)
{
    return a + b;
}
