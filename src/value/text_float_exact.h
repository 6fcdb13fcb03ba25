// Private to the library: ASCII2FLOAT's reading of digits and points as a
// float, exactly.
#ifndef MF_VALUE_TEXT_FLOAT_EXACT_H
#define MF_VALUE_TEXT_FLOAT_EXACT_H

#include <cstdint>
#include <optional>

namespace mf {

// The digits of text[start, count) read as one integer N, divided by ten
// once for each character after the last point and rounded once to the
// nearest float, ties to even: the bits of its magnitude. Exact integer
// arithmetic throughout, so the floating-point unit's precision and
// rounding have no say. An N of more than 4932 significant digits counts
// as infinite. None at a character other than a digit or a point.
std::optional<uint32_t> decimalFloatBits(const uint8_t *text, int32_t start, int32_t count);

} // namespace mf

#endif
