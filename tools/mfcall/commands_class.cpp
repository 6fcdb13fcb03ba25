// The exported class's two constructor entries, by the names a host
// resolves them with, each run on storage of mfcall's own:
//   mfcall _ZN13MacroFunctionC1Ev + _ZN13MacroFunctionC2Ev
#include "args.h"

namespace mfcall {
namespace {

// The object pointer is the first argument of a constructor entry.
using Constructor = void (*)(void *object);

template <const char *Name>
void construct(void *symbol, const Args &a)
{
    alignas(8) unsigned char object[8] = {};
    as<Constructor>(symbol)(object);
    printVoid(callText(Name, a));
}

constexpr char kComplete[] = "_ZN13MacroFunctionC1Ev", kBase[] = "_ZN13MacroFunctionC2Ev";

const Command kCommands[] = {
    {kComplete, "", 0, construct<kComplete>},
    {kBase, "", 0, construct<kBase>},
};

} // namespace

std::span<const Command> classCommands() { return kCommands; }

} // namespace mfcall
