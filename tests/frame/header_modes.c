/* MacroFunction.h as C and as every C++ a host may use: each export's
 * pointer type must take the export itself. Compiled, never run. */
#include "MacroFunction.h"

/* One line per export of the list (mf_exports.inc); the constructors are
 * C++'s and the header's C declares none. */
#define MF_EXPORT_FUNCTION(ordinal, name)                                       \
    {                                                                           \
        MF_##name##_FN pointer = name;                                          \
        (void)pointer;                                                          \
    }
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry)

int mf_header_modes(void);

int mf_header_modes(void)
{
#include "mf_exports.inc"
    /* A port is passed on as an opaque pointer, in C as in C++. */
    {
        QextSerialPort *none = 0;
        return comByteAvailable(none, none, 0);
    }
}
