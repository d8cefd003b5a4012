/*
 * Checks the counter against the replaced operators: all the forms of new and delete, alignment,
 * library containers, other threads and nested counters. Most tests build the counter after their
 * setup, so that only the lines of interest are counted.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

using Cantrel::Test::AllocationCounter;

namespace
{
// Storing each pointer through a volatile keeps the compiler from eliding new/delete pairs.
void* volatile sink = nullptr;

template <typename T>
T* keep (T* p)
{
    sink = p;
    return p;
}

// An alignment of 64 is above what plain new guarantees on common platforms, so the compiler picks
// the align_val_t forms for this type.
struct alignas (64) Wide
{
    float lanes[16];
};
} // namespace

TEST (AllocationCounter, CountsEveryFormOfNewAndDelete)
{
    AllocationCounter counter;

    delete keep (new int (1));
    delete[] keep (new int[4]);
    delete keep (new (std::nothrow) int (2));
    delete[] keep (new (std::nothrow) int[3]);
    delete keep (new Wide());
    delete[] keep (new Wide[2]);
    delete keep (new (std::nothrow) Wide());
    delete[] keep (new (std::nothrow) Wide[2]);

    // Four forms (single, array and their nothrow versions) for each of two types make eight
    // pairs.
    EXPECT_EQ (counter.allocations(), 8u);
    EXPECT_EQ (counter.deallocations(), 8u);
}

TEST (AllocationCounter, AlignedNewHonoursTheAlignment)
{
    auto* w = keep (new Wide[3]);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (w) % alignof (Wide), 0u);
    delete[] w;
}

TEST (AllocationCounter, SeesLibraryAllocationsAndNothingElse)
{
    std::vector<float> reserved;
    // Space for all 64 values is taken before the counter starts, so none of the push_backs below
    // has to grow the vector.
    reserved.reserve (64);

    AllocationCounter counter;
    for (int i = 0; i < 64; ++i)
        reserved.push_back ((float) i);
    EXPECT_EQ (counter.allocations(), 0u);

    std::vector<float> grown (100, 1.0f);
    keep (grown.data());
    EXPECT_EQ (counter.allocations(), 1u);
}

TEST (AllocationCounter, CountsOnlyTheCurrentThread)
{
    AllocationCounter counter;
    std::thread other ([] { for (int i = 0; i < 10; ++i) delete keep (new int (i)); });
    other.join();
    const auto afterThread = counter.allocations();

    // std::thread allocates its state on this thread; the ten ints on the other one are not ours.
    EXPECT_LT (afterThread, 10u);

    delete keep (new int (0));
    EXPECT_EQ (counter.allocations(), afterThread + 1);
}

TEST (AllocationCounter, NestedCountersCountFromTheirOwnStart)
{
    AllocationCounter outer;
    delete keep (new int (0));
    {
        AllocationCounter inner;
        delete keep (new int (1));
        EXPECT_EQ (inner.allocations(), 1u);
    }
    // One allocation came before the inner counter and one during it, and the outer counter sees
    // both.
    EXPECT_EQ (outer.allocations(), 2u);
}
