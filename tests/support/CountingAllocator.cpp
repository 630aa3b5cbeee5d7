/*
 * Replaces the global operator new and delete, and without the address sanitizer the C allocator's
 * functions too, to keep three process-wide atomics: allocations made, bytes live and their peak.
 * The operators do no counting themselves: they call the C allocator, where each request is
 * counted once, by the replaced functions or by the sanitizer's hooks. Tests read the figures
 * through the functions in KestrelTest.
 */
#include "tests/support/CountingAllocator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

// Every allocation of a binary that links this is counted, on every thread: each form of
// operator new goes through the C allocator, and the C allocator's entry points (malloc,
// calloc, realloc, aligned_alloc, posix_memalign, memalign) count. Under the address
// sanitizer, which owns those entry points, its allocation hook counts instead.
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_COUNT_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check is nested because a compiler without __has_feature could not parse its call in the
// same condition.
#define KESTREL_COUNT_BY_SANITIZER 1
#endif
#endif

namespace {

// These are constant-initialized, so they are ready for allocations made before main or by other
// static initializers.
std::atomic<long> s_allocations = 0;
std::atomic<long long> s_liveBytes = 0;
std::atomic<long long> s_peakBytes = 0;

// A negative amount lowers the live bytes and leaves the peak. A failed exchange reloads `peak`:
// with 100 live and a peak of 80 that another thread has just raised to 120, the exchange fails,
// `peak` becomes 120 and the loop ends without lowering it.
void AddBytes(long long bytes)
{
    long long live = s_liveBytes += bytes;
    long long peak = s_peakBytes;
    while (live > peak && !s_peakBytes.compare_exchange_weak(peak, live)) {
    }
}

void* Allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t))
{
    // aligned_alloc is given a multiple of the alignment: at 16, a size of 20 becomes 32. A size
    // of 0 counts as 1 and becomes 16, since new must return a non-null pointer even then.
    std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* memory = std::aligned_alloc(alignment, rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    // malloc(0) may return null, which a caller of the nothrow form would take for a failure.
    return std::malloc(size ? size : 1);
}

} // namespace

#ifdef KESTREL_COUNT_BY_SANITIZER

// The sanitizer's own declarations; GCC does not ship the header that holds them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* memory);

namespace {

void CountAllocation(const volatile void*, std::size_t size)
{
    ++s_allocations;
    AddBytes((long long)size);
}

// The hook gets only the pointer, so the size is asked of the sanitizer.
void CountFree(const volatile void* memory)
{
    AddBytes(-(long long)__sanitizer_get_allocated_size(memory));
}

// The hooks are installed while this variable is initialized; what was allocated earlier is not in
// the count.
[[maybe_unused]] const bool s_hooked = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &CountFree) != 0;

} // namespace

#else

extern "C" {
// The C library's own entry points. Calling malloc from the replacement below would call the
// replacement again.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

// Counts an allocation and its bytes.
void* Counted(void* memory)
{
    // A request that fails still counts as an allocation, but adds no bytes.
    ++s_allocations;
    if (memory) {
        // The usable size may exceed the size asked for. Since free subtracts the same measure, a
        // block's bytes cancel out exactly.
        AddBytes((long long)malloc_usable_size(memory));
    }
    return memory;
}

void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* memory, std::size_t size)
{
    // Read before the call, after which the old block may be gone. Growing a block from 24 usable
    // bytes to 40 subtracts 24 and then adds 40, so the live bytes rise by 16 and the peak does
    // not count both blocks.
    long long before = memory ? (long long)malloc_usable_size(memory) : 0;
    void* moved = __libc_realloc(memory, size);
    // Null with a size of 0: the memory was freed; otherwise it was kept as it was.
    if (moved || size == 0) {
        AddBytes(-before);
    }
    return Counted(moved);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
{
    void* allocated = Counted(__libc_memalign(alignment, size));
    if (!allocated) {
        // posix_memalign reports failure through its result, and the caller's pointer is left
        // untouched.
        return ENOMEM;
    }
    *memory = allocated;
    return 0;
}

void free(void* memory)
{
    if (memory) {
        // The size has to be read while the block still exists.
        AddBytes(-(long long)malloc_usable_size(memory));
    }
    __libc_free(memory);
}
}

#endif

namespace KestrelTest {

// A running total that frees do not lower; the allocations of a piece of code are the difference
// of two readings.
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

// The peak restarts from the bytes live now, not from 0, so a later peak less this level is the
// extra memory used since.
void ResetPeakBytes()
{
    s_peakBytes = s_liveBytes.load();
}

} // namespace KestrelTest

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return Allocate(size, std::size_t(alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    // The same rounding as in Allocate, but a failure comes back as null because this form must
    // not throw.
    std::size_t rounded = (std::max<std::size_t>(size, 1) + std::size_t(alignment) - 1) / std::size_t(alignment) * std::size_t(alignment);
    return std::aligned_alloc(std::size_t(alignment), rounded);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, alignment, nothrow);
}
// One free serves every form of delete, as each operator new above takes its memory from the C
// allocator, aligned or not. The size and alignment passed in are not needed.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
