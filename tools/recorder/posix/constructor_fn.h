// The constructor entries as the recorder forwards them: on x86_64 the
// object is the first argument of a plain call.
#pragma once

#define MF_RECORDER_CONSTRUCTOR_CALL


// The version script exports the list's names only; this keeps the table
// off the symbol table's global part too.
#define MF_RECORDER_LOCAL __attribute__((visibility("hidden")))
