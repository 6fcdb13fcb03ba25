// ASCII2FLOAT: reads no more than its count, never writes, and gives 0.0
// for a text with a character other than a leading sign, digits and points.
#include "MacroFunction.h"
#include "fuzz_input.h"

#include <bit>
#include <cmath>

namespace {

bool onlyDigitsAndPoints(const fuzz::Text &text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (text[i] != '.' && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    int32_t count = 0;
    if (!input.take(&count))
        return 0;
    const fuzz::Text original = input.rest();
    fuzz::Text text = original;
    if (count > 0 && static_cast<size_t>(count) > text.size())
        count = static_cast<int32_t>(text.size());

    const float result = ASCII2FLOAT(text.data(), count);
    fuzz::require(text == original);
    fuzz::require(!std::isnan(result));
    if (count <= 0) {
        fuzz::require(std::bit_cast<uint32_t>(result) == 0u);
        return 0;
    }
    const size_t n = static_cast<size_t>(count);
    const bool hasSign = text[0] == '-' || text[0] == '+';
    if (!onlyDigitsAndPoints(text, hasSign ? 1 : 0, n))
        fuzz::require(std::bit_cast<uint32_t>(result) == 0u);
    else
        fuzz::require(std::signbit(result) == (text[0] == '-'));
    return 0;
}
