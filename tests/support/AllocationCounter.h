#pragma once

#include <cstddef>

namespace Cantrel::Test
{

/** Counts heap allocations and frees made by the current thread while it is alive.

    The test binary replaces every form of the global operator new and delete (plain, array,
    nothrow, sized, aligned), so anything that reaches the heap through them is seen, including
    JUCE code and the standard library. Memory taken with malloc directly (juce::HeapBlock) is
    not seen. Counters nest: each one counts from its own construction.

        Cantrel::Test::AllocationCounter counter;
        engine.process (buffer);
        EXPECT_EQ (counter.allocations(), 0u);
*/
class AllocationCounter
{
public:
    AllocationCounter();

    /** Allocations made by this thread since construction. */
    std::size_t allocations() const;

    /** Frees of non-null pointers made by this thread since construction. */
    std::size_t deallocations() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart;
    std::size_t deallocationsAtStart;
};

} // namespace Cantrel::Test
