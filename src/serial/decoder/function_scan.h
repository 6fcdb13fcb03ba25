// What a function's machine code shows of its calling convention: where it
// takes `this` from, and how many bytes of arguments its return pops.
#ifndef MF_SERIAL_DECODER_FUNCTION_SCAN_H
#define MF_SERIAL_DECODER_FUNCTION_SCAN_H

#include "serial/decoder/convention.h"
#include "serial/decoder/pe_image.h"

#include <cstdint>
#include <optional>

namespace mf::decoder {

// Where a member function takes this, from the straight-line code at its
// entry: the first read of %ecx before anything writes it (Gcc47AndLater),
// or of the first stack argument (BeforeGcc47), decides.
Convention thisSource(const PeImage &image, CodeView code);

// The bytes every return reachable within a bounded walk from the entry
// pops (ret imm16, or 0 for a plain ret); nothing when the walk finds no
// return or returns that disagree. The walk stops at calls that do not
// return (a failed stack check's): what follows them is another function.
std::optional<uint16_t> bytesPoppedOnReturn(const PeImage &image, CodeView code);

} // namespace mf::decoder

#endif
