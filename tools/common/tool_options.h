// The options' grammar every tool here reads: GNU-style "--name value" or
// "--name=value", each option's value checked where it is taken, and a bad
// command line thrown as UsageError (exit status 2).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mftool {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

// A whole number from low to high, in decimal; the message names option.
long long parseNumber(const std::string &option, const std::string &text, long long low,
                      long long high);
// HOST:PORT, the port from 1 to 65535.
Endpoint parseEndpoint(const std::string &option, const std::string &text);

// What an option does with its value: (options, the option's name, value).
template <typename Options>
using OptionSetters =
    std::map<std::string_view, std::function<void(Options &, const std::string &, const std::string &)>>;

// Takes the option at argv[i] and its value, the next argument unless the
// option carries it after '='; i moves past what was taken.
template <typename Options>
void takeOption(const OptionSetters<Options> &setters, Options &options, int argc, char **argv, int &i)
{
    std::string name = argv[i];
    std::string value;
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
    }
    const auto setter = setters.find(name);
    if (setter == setters.end())
        throw UsageError("unknown option '" + name + "'");
    if (equals == std::string::npos) {
        if (i + 1 >= argc)
            throw UsageError(name + " needs a value");
        value = argv[++i];
    }
    setter->second(options, name, value);
}

} // namespace mftool
