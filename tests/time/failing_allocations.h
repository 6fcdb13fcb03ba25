// Test support: the program's operator new, which fails every allocation of
// the calling thread on demand, to show what an export does when memory
// runs out.
#ifndef MF_TESTS_FAILING_ALLOCATIONS_H
#define MF_TESTS_FAILING_ALLOCATIONS_H

namespace mftest {

// While one lives, every operator new on this thread throws std::bad_alloc
// (the nothrow forms give null); other threads allocate as usual.
class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
};

} // namespace mftest

#endif
