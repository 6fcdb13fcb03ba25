// What a function's machine code shows of its calling convention: where it
// takes `this` from, and how many bytes of arguments its return pops.
#ifndef MFABI_FUNCTION_SCAN_H
#define MFABI_FUNCTION_SCAN_H

#include "pe_image.h"

#include <cstdint>
#include <optional>

namespace mfabi {

enum class ThisFrom { Unknown, Ecx, Stack };

// From the straight-line code at the entry: the first read of %ecx before
// anything writes it, or of the first stack argument, decides.
ThisFrom thisSource(const PeImage &image, CodeView code);

// The bytes every return reachable within a bounded walk from the entry
// pops (ret imm16, or 0 for a plain ret); nothing when the walk finds no
// return or returns that disagree. The walk stops at calls that do not
// return (a failed stack check's): what follows them is another function.
std::optional<uint16_t> bytesPoppedOnReturn(const PeImage &image, CodeView code);

} // namespace mfabi

#endif
