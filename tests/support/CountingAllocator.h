#pragma once

namespace KestrelTest {

// A binary that links the counting allocator has every allocation counted, on every
// thread: each form of operator new and the C allocator's (malloc, calloc, realloc,
// aligned_alloc, posix_memalign); AllocationCount says how many there were so far.
long AllocationCount();
// The bytes allocated and not yet freed, and the most there were since ResetPeakBytes.
long long LiveBytes();
long long PeakBytes();
void ResetPeakBytes();

// How many allocations `work` makes.
template <class Work>
long AllocationsOf(Work work)
{
    long before = AllocationCount();
    work();
    return AllocationCount() - before;
}

// The most bytes `work` held at once beyond what was held before it.
template <class Work>
long long PeakBytesOf(Work work)
{
    long long before = LiveBytes();
    ResetPeakBytes();
    work();
    return PeakBytes() - before;
}

} // namespace KestrelTest
