#include "tests/support/CountingAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Every allocation of a binary that links this goes through these, so a test can count them.
namespace {

std::atomic<long> s_allocations = 0;
std::atomic<long long> s_liveBytes = 0;
std::atomic<long long> s_peakBytes = 0;

void* Counted(void* memory)
{
    if (memory) {
        long long live = s_liveBytes += (long long)malloc_usable_size(memory);
        long long peak = s_peakBytes;
        while (live > peak && !s_peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return memory;
}

void Free(void* memory)
{
    if (memory) {
        s_liveBytes -= (long long)malloc_usable_size(memory);
    }
    std::free(memory);
}

void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    ++s_allocations;
    std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* memory = Counted(std::aligned_alloc(alignment, rounded))) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

namespace KestrelTest {

long AllocationCount()
{
    return s_allocations;
}

long long LiveBytes()
{
    return s_liveBytes;
}

long long PeakBytes()
{
    return s_peakBytes;
}

void ResetPeakBytes()
{
    s_peakBytes = s_liveBytes.load();
}

} // namespace KestrelTest

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(std::malloc(size ? size : 1)); }
void operator delete(void* memory) noexcept { Free(memory); }
void operator delete[](void* memory) noexcept { Free(memory); }
void operator delete(void* memory, std::size_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { Free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { Free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Free(memory); }
