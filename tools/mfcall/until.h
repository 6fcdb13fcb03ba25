// A call repeated until its result is the one asked for, as a macro polls:
//   mfcall sendToCom PORT null 0 "01 03 00 00 00 02 C4 0B" 8 + comByteAvailable PORT null 0 --until 9
#pragma once

#include "args.h"

namespace mfcall {

// Pause between two tries, and how long tries go on.
inline constexpr int kUntilPauseMs = 10;
inline constexpr int kUntilDeadlineMs = 20000;

// Runs the call until the result on its own output line is wanted, or the
// deadline has passed. The lines a try prints before its call line (a
// mailbox host naming its port) pass through; of the call line and what
// follows only the last try's are printed. false when the deadline passed.
bool runUntil(const Command &command, void *symbol, const Args &args, int32_t wanted);

} // namespace mfcall
