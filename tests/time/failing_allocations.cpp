#include "failing_allocations.h"

#include <cstdlib>
#include <new>

// Every form that allocates with malloc is replaced together with every
// form that frees, so that a sanitizer sees malloc matched with free.
namespace {

thread_local int t_failing = 0;

void *allocateOrNull(std::size_t size) noexcept
{
    return t_failing > 0 ? nullptr : std::malloc(size > 0 ? size : 1);
}

void *allocate(std::size_t size)
{
    if (void *p = allocateOrNull(size))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace mftest {

FailingAllocations::FailingAllocations() { ++t_failing; }
FailingAllocations::~FailingAllocations() { --t_failing; }

} // namespace mftest

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocateOrNull(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocateOrNull(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
