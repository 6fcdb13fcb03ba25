// The constructor entries as the recorder forwards them: on x86_64 the
// object is the first argument of a plain call.
#pragma once

#define MF_RECORDER_CONSTRUCTOR_CALL

#define MF_RECORDER_CONVENTIONS "judged by the Windows DLL only; here the ports are called as this platform's C++"

// The version script exports the list's names only; this keeps the table
// off the symbol table's global part too.
#define MF_RECORDER_LOCAL __attribute__((visibility("hidden")))
