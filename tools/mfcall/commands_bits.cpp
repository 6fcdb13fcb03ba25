/*
 * Runs exports that take one to three 32-bit integers and return one. Each runner parses its
 * words, calls the symbol through the matching pointer type and prints the result. Runners index
 * their arguments unchecked, so a row's argc must cover every index its runner uses.
 */
#include "args.h"

namespace mfcall {
namespace {

using Unary = int32_t (*)(int32_t);
using Binary = int32_t (*)(int32_t, int32_t);
using Ternary = int32_t (*)(int32_t, int32_t, int32_t);

template <const char *Name>
void unary(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Unary>(symbol)(parseInt(a[0])));
}

template <const char *Name>
void binary(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Binary>(symbol)(parseInt(a[0]), parseInt(a[1])));
}

// Named arrays, because a string literal cannot be a template argument; the same name then serves
// the table lookup and the transcript.
constexpr char kSWAPB[] = "SWAPB", kSWAPW[] = "SWAPW", kHIByte[] = "HIByte",
               kLOByte[] = "LOByte", kHIWord[] = "HIWord", kLOWord[] = "LOWord",
               kGETBIT[] = "GETBIT", kINVBIT[] = "INVBIT";

void setBit(void *symbol, const Args &a)
{
    printInt(callText("SETBIT", a),
             as<Ternary>(symbol)(parseInt(a[0]), parseInt(a[1]), parseInt(a[2])));
}

const Command kCommands[] = {
    {kSWAPB, "value", 1, unary<kSWAPB>},
    {kSWAPW, "value", 1, unary<kSWAPW>},
    {kHIByte, "value", 1, unary<kHIByte>},
    {kLOByte, "value", 1, unary<kLOByte>},
    {kHIWord, "value", 1, unary<kHIWord>},
    {kLOWord, "value", 1, unary<kLOWord>},
    {kGETBIT, "value bit", 2, binary<kGETBIT>},
    {"SETBIT", "value bit newbit", 3, setBit},
    {kINVBIT, "value bit", 2, binary<kINVBIT>},
};

} // namespace

std::span<const Command> bitCommands() { return kCommands; }

} // namespace mfcall
