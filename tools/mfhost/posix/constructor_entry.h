// How the host calls the constructor entries of MacroFunction: on x86_64
// the object is the first argument of a plain call.
#pragma once

class MacroFunction;

namespace mfhost {

using ConstructorEntry = void (*)(MacroFunction *object);

} // namespace mfhost
