#include "client_heap.h"

#include <malloc.h>

namespace mftest {

// The C runtime's heap, which Qt's DLLs and the library share, block by
// block.
long heapInUse()
{
    _HEAPINFO entry{};
    long used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += static_cast<long>(entry._size);
    return used;
}

} // namespace mftest
