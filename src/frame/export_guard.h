// Private to the library: no exception leaves an export. Each export whose
// work can throw (no memory in a Qt or standard container, a failure in a
// host's port object) runs it through guarded(), which gives the export's
// failure result instead. The unwinding of a thread the host cancels is no
// failure: it goes on through.
#ifndef MF_FRAME_EXPORT_GUARD_H
#define MF_FRAME_EXPORT_GUARD_H

#include <cxxabi.h>

namespace mf {

template <typename Result, typename Body>
Result guarded(Result failure, Body body)
{
    try {
        return body();
    } catch (abi::__forced_unwind &) {
        throw;
    } catch (...) {
        return failure;
    }
}

// For an export with no result: a failure leaves what it has not done yet
// undone.
template <typename Body>
void guarded(Body body)
{
    try {
        body();
    } catch (abi::__forced_unwind &) {
        throw;
    } catch (...) {
    }
}

} // namespace mf

#endif
