// The heap's own figure for the bytes a test program holds now, one file per
// platform (client_heap_posix.cpp, client_heap_win.cpp).
#ifndef MF_TESTS_CLIENT_HEAP_H
#define MF_TESTS_CLIENT_HEAP_H

namespace mftest {

long heapInUse();

} // namespace mftest

#endif
