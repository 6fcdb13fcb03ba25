// The link-time stand-in for libMacroFunction-real.so.1: it gives the recorder
// its DT_NEEDED entry, so that the loader refuses the recorder where the
// real library is missing. Nothing is linked from it.
