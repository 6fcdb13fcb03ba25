/*
 * Runs the bit and byte exports on integers from the command line and prints each result. The
 * table pairs an export's name with a handler, which casts the symbol to the matching function
 * type.
 */
#include "args.h"

#include "MacroFunction.h"

namespace mfcall {
namespace {

template <typename Fn, const char *Name>
void unary(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Fn>(symbol)(parseInt(a[0])));
}

template <typename Fn, const char *Name>
void binary(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Fn>(symbol)(parseInt(a[0]), parseInt(a[1])));
}

// Named arrays, because a string literal can't be a template argument.
constexpr char kSWAPB[] = "SWAPB", kSWAPW[] = "SWAPW", kHIByte[] = "HIByte",
               kLOByte[] = "LOByte", kHIWord[] = "HIWord", kLOWord[] = "LOWord",
               kGETBIT[] = "GETBIT", kINVBIT[] = "INVBIT";

void setBit(void *symbol, const Args &a)
{
    printInt(callText("SETBIT", a),
             as<MF_SETBIT_FN>(symbol)(parseInt(a[0]), parseInt(a[1]), parseInt(a[2])));
}

// Handlers index their arguments unchecked, so each count here must cover the highest index used:
// 3 for SETBIT, which reads a[2].
const Command kCommands[] = {
    {kSWAPB, "value", 1, unary<MF_SWAPB_FN, kSWAPB>},
    {kSWAPW, "value", 1, unary<MF_SWAPW_FN, kSWAPW>},
    {kHIByte, "value", 1, unary<MF_HIByte_FN, kHIByte>},
    {kLOByte, "value", 1, unary<MF_LOByte_FN, kLOByte>},
    {kHIWord, "value", 1, unary<MF_HIWord_FN, kHIWord>},
    {kLOWord, "value", 1, unary<MF_LOWord_FN, kLOWord>},
    {kGETBIT, "value bit", 2, binary<MF_GETBIT_FN, kGETBIT>},
    {"SETBIT", "value bit newbit", 3, setBit},
    {kINVBIT, "value bit", 2, binary<MF_INVBIT_FN, kINVBIT>},
};

} // namespace

std::span<const Command> bitCommands() { return kCommands; }

} // namespace mfcall
