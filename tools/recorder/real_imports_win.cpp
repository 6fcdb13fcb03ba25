// Every export of the real DLL imported by name: the loader then refuses the
// recorder where MacroFunction-real.dll is missing or lacks one of them, as
// a host finds no library at all. The imports are named mf_real_<name>
// here (the real DLL's names are the recorder's own exports).
extern "C" {
#define MF_EXPORT_FUNCTION(ordinal, name) __declspec(dllimport) void mf_real_##name();
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) __declspec(dllimport) void mf_real_##entry();
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR

__attribute__((used)) void (*const mf_real_imports[])() = {
#define MF_EXPORT_FUNCTION(ordinal, name) &mf_real_##name,
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) &mf_real_##entry,
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};
}
