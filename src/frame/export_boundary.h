// Private to the library: the boundary of an export, which no exception
// leaves. What the library's own code throws (std::bad_alloc,
// std::system_error) derives from std::exception and becomes the export's
// failure result. Nothing else is caught: the unwinding that cancels a
// host's thread must pass through.
#ifndef MF_FRAME_EXPORT_BOUNDARY_H
#define MF_FRAME_EXPORT_BOUNDARY_H

#include <exception>

namespace mf {

// body's result, or failure when it throws.
template <typename Result, typename Body>
Result resultOr(Result failure, Body body)
{
    try {
        return body();
    } catch (const std::exception &) {
        return failure;
    }
}

// For an export without a failure result: a body that throws has done
// nothing the caller sees, and the export returns.
template <typename Body>
void withoutThrowing(Body body)
{
    try {
        body();
    } catch (const std::exception &) {
    }
}

} // namespace mf

#endif
