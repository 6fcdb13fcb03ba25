// What a call is given and what it writes into the caller's memory, copied
// into an entry by its argument kinds (export_kinds.h). e.args holds the
// call's arguments; at most shownBytes bytes of each buffer are kept.
#pragma once

#include "export_kinds.h"
#include "record_entry.h"

namespace mfrecorder {

// Before the call: the bytes and texts it reads, the mailbox words.
void captureBefore(Entry &e, const ExportKinds &k, int shownBytes);
// After it, e.result set: the bytes, texts and fields it wrote.
void captureAfter(Entry &e, const ExportKinds &k, int shownBytes);

} // namespace mfrecorder
