// One record line per call, as a macro writer reads it and mfrecord parses
// it back:
//   2027-01-04 21:59:01.123 12.345678 t4242 CRC(6 bytes 01 03 00 00 00 02,
//       6 (0x0006)) = 3012 (0x00000BC4) [0.4 us]
// (one line): the wall clock with milliseconds, the monotonic clock in
// seconds, the thread, the call, its result or "returned", what it wrote
// into the caller's buffers after "; ", and its duration.
#pragma once

#include "record_entry.h"

#include <cstdint>
#include <string>

namespace mfrecorder {

// Appends entry's line and its newline to out.
void appendLine(std::string &out, const Entry &entry);

// "2027-01-04 21:59:01.123", local time.
std::string wallText(int64_t wallNs);

// Bytes as the record quotes a text: printable ASCII as it is, '"', '\' and
// everything else as \xNN.
void appendQuoted(std::string &out, const uint8_t *bytes, int count);

} // namespace mfrecorder
