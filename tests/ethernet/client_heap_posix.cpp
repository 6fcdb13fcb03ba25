#include "client_heap.h"

#include <malloc.h>

namespace mftest {

// Every arena's blocks in use, and the large ones the C library maps alone.
long heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

} // namespace mftest
