/*
 * Replaces the global new and delete operators with versions that count each call in thread-local
 * counters and get their memory from malloc or posix_memalign. An AllocationCounter copies both
 * counters when it is built and later reports how far they have moved, which is why counters can
 * nest and need no lock. It must be read on the thread that built it, or it would subtract one
 * thread's start from another thread's total.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisation: reading them never allocates.
thread_local std::size_t threadAllocations = 0;
thread_local std::size_t threadDeallocations = 0;

// The request is counted even if malloc then fails. A size of 0 asks for one byte, because malloc
// (0) may return null and the throwing forms would take that for a failure.
void* allocate (std::size_t size)
{
    ++threadAllocations;
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++threadAllocations;
    // posix_memalign refuses alignments that are not a multiple of the pointer size, so with
    // 8-byte pointers 4 is raised to 8 while 64 stays as it is.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    void* p = nullptr;
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

void* allocateOrThrow (void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Memory from malloc and from posix_memalign both goes back through free, so one function serves
// all the delete forms. Null returns before the count.
void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    ++threadDeallocations;
    std::free (p);
}
} // namespace

namespace Cantrel::Test
{
AllocationCounter::AllocationCounter()
    : allocationsAtStart (threadAllocations), deallocationsAtStart (threadDeallocations) {}

std::size_t AllocationCounter::allocations() const { return threadAllocations - allocationsAtStart; }
std::size_t AllocationCounter::deallocations() const { return threadDeallocations - deallocationsAtStart; }
} // namespace Cantrel::Test

void* operator new (std::size_t size) { return allocateOrThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return allocateOrThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
