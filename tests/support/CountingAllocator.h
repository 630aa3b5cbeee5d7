#pragma once

namespace KestrelTest {

// A binary that links the counting allocator has every allocation counted, on every
// thread: each form of operator new and the C allocator's (malloc, calloc, realloc,
// aligned_alloc, posix_memalign); AllocationCount says how many there were so far.
long AllocationCount();

// How many allocations `work` makes.
template <class Work>
long AllocationsOf(Work work)
{
    long before = AllocationCount();
    work();
    return AllocationCount() - before;
}

} // namespace KestrelTest
