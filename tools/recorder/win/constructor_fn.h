// The constructor entries as the recorder forwards them: on 32-bit Windows
// a member function takes its object in ECX (thiscall).
#pragma once

#define MF_RECORDER_CONSTRUCTOR_CALL __attribute__((thiscall))

// GCC warns of thiscall on a static member function, and applies it.
#pragma GCC diagnostic ignored "-Wattributes"

// The .def file alone decides what the DLL exports.
#define MF_RECORDER_LOCAL
