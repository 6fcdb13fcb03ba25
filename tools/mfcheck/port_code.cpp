/*
 * Lists a PE file's exported bytesAvailable() members and the calling convention each one's code
 * shows. readPortCode loads the whole file, passes every exported name through portMember and
 * hands the code of the matches to the decoder. A file that cannot be read or parsed ends the
 * reading early, with error set and no members.
 */
#include "port_code.h"

#include "serial/decoder/function_scan.h"
#include "serial/decoder/pe_image.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

namespace mfcheck {
namespace {

// "Class::bytesAvailable()" for the Itanium-mangled name of a non-const
// bytesAvailable() taking nothing (_ZN<len><name>...14bytesAvailableEv),
// as MinGW exports a class's members; nothing for any other name.
std::optional<std::string> portMember(std::string_view symbol)
{
    constexpr std::string_view head = "_ZN", tail = "14bytesAvailableEv";
    // The size test comes first, so the tail's position cannot wrap below zero. Its <= also turns
    // away a name with no class between head and tail.
    if (symbol.size() <= head.size() + tail.size() || symbol.substr(0, head.size()) != head ||
        symbol.substr(symbol.size() - tail.size()) != tail)
        return std::nullopt;
    std::string_view rest = symbol.substr(head.size(), symbol.size() - head.size() - tail.size());
    std::string name;
    // Each pass takes one length-prefixed part: "3Foo4Port" gives "Foo::" and then "Port::", so
    // the result is "Foo::Port::bytesAvailable()".
    while (!rest.empty()) {
        size_t digits = 0, length = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
            length = length * 10 + size_t(rest[digits++] - '0');
        // The K of a const member (_ZNK...) is no digit and ends here, as does a length that runs
        // past the text left, such as "9Port".
        if (digits == 0 || length == 0 || length > rest.size() - digits)
            return std::nullopt;
        name += std::string(rest.substr(digits, length)) + "::";
        rest.remove_prefix(digits + length);
    }
    return name + "bytesAvailable()";
}

} // namespace

const char *conventionName(mf::decoder::Convention convention)
{
    switch (convention) {
    case mf::decoder::Convention::Gcc47AndLater:
        return "MinGW GCC 4.7 and later (thiscall member functions)";
    case mf::decoder::Convention::BeforeGcc47:
        return "MinGW GCC 3.4 to 4.6 (this on the stack, the caller pops)";
    case mf::decoder::Convention::CannotTell:
        break;
    }
    return "cannot tell: the serial exports call no port";
}

PortCodeReading readPortCode(const std::string &file)
{
    PortCodeReading reading;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || bytes.empty()) {
        reading.error = "cannot be read";
        return reading;
    }
    const mf::decoder::PeImage image(std::move(bytes));
    if (!image.valid()) {
        reading.error = image.error();
        return reading;
    }
    for (std::string_view symbol : image.exportedNames()) {
        const std::optional<std::string> member = portMember(symbol);
        if (!member)
            continue;
        // A matching export without code is still listed, as CannotTell, so the reader sees that
        // it exists.
        const auto code = image.exportedCode(symbol);
        reading.members.push_back({*member, code ? mf::decoder::thisSource(image, *code)
                                                 : mf::decoder::Convention::CannotTell});
    }
    return reading;
}

} // namespace mfcheck
