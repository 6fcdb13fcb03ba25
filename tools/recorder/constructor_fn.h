// The constructor entries as the recorder forwards them: on x86_64 the
// object is the first argument of a plain call.
#pragma once

namespace mfrecorder {

using ConstructorFn = void (*)(void *object);

} // namespace mfrecorder

#define MF_RECORDER_CONVENTIONS "judged by the Windows DLL only; here the ports are called as this platform's C++"
