// A stand-in for a debug Qt's QtCored4.dll: a second Qt core in the
// process, beside the QtCore4.dll the library's imports bound to.
extern "C" __declspec(dllexport) int mf_debug_core_id()
{
    return 4;
}
