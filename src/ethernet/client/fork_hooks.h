// Private to the library: handlers that run in the forking thread around a
// fork, so that a lock is not copied into the child while another thread
// holds it. One file per platform (fork_hooks_posix.cpp,
// fork_hooks_win.cpp, which has no fork), chosen in CMake.
#ifndef MF_ETHERNET_CLIENT_FORK_HOOKS_H
#define MF_ETHERNET_CLIENT_FORK_HOOKS_H

namespace mf {

// prepare runs before the fork, parent and child after it in either
// process. Call it once for the life of the process.
void onFork(void (*prepare)(), void (*parent)(), void (*child)());

} // namespace mf

#endif
