// Private to the library: keeping the library mapped once it has made
// something that outlives a call (a connection, a thread of its own). A
// host that unloads the library afterwards then leaves it in place, and the
// code those run stays where it was. One file per platform
// (library_pin_posix.cpp, library_pin_win.cpp), chosen in CMake.
#ifndef MF_ETHERNET_CLIENT_LIBRARY_PIN_H
#define MF_ETHERNET_CLIENT_LIBRARY_PIN_H

namespace mf {

// Pins the module that holds this code for the rest of the process; later
// calls do nothing.
void pinLibrary();

} // namespace mf

#endif
