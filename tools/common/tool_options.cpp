/*
 * Checks the values of command-line options: the endpoint parser splits its text, then hands the
 * port to the number parser, so both report a bad value as UsageError.
 */
#include "tool_options.h"

#include <charconv>

namespace mftool {

long long parseNumber(const std::string &option, const std::string &text, long long low,
                      long long high)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" fails on stop != end.
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        throw UsageError(option + " wants a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

Endpoint parseEndpoint(const std::string &option, const std::string &text)
{
    // The last colon splits, so "::1:502" gives host "::1" and port 502.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError(option + " wants HOST:PORT, not '" + text + "'");
    return {text.substr(0, colon),
            static_cast<uint16_t>(parseNumber(option, text.substr(colon + 1), 1, 65535))};
}

} // namespace mftool
