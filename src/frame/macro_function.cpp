#include "MacroFunction.h"

// Hosts may construct the class; it carries nothing.
MacroFunction::MacroFunction() = default;
