// How the host calls the constructor entries of MacroFunction: on 32-bit
// Windows a member function takes its object in ECX (thiscall).
#pragma once

class MacroFunction;

namespace mfhost {

using ConstructorEntry = void(__attribute__((thiscall)) *)(MacroFunction *object);

} // namespace mfhost
