#include "net/EnetMemory.h"

#include <enet/enet.h>
#include <sanitizer/asan_interface.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace Kestrel {

namespace {

// Block sizes, smallest first: ENet's commands and packets are well under 256 bytes and
// its packet data is what the game sends, mostly a few bytes. Anything larger goes to
// the system allocator directly.
constexpr std::array<std::size_t, 6> CLASS_BYTES = {64, 128, 256, 512, 1024, 2048};
constexpr std::size_t CLASS_COUNT = CLASS_BYTES.size();
constexpr std::uint32_t LARGE = 0xFFFFFFFF;
// What a thread keeps before it hands half back, and what it takes at once when empty.
constexpr std::size_t LOCAL_LIMIT = 256;
constexpr std::size_t BATCH = 64;
// What the shared lists keep of each size; beyond that blocks go back to the system,
// so that a burst does not pin its memory for ever.
constexpr std::size_t SHARED_LIMIT_BYTES = 8 * 1024 * 1024;

// Before each block, keeping the alignment malloc gives.
struct alignas(alignof(std::max_align_t)) Header {
    std::uint32_t sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

struct List {
    FreeBlock* head = nullptr;
    std::size_t count = 0;

    void Push(FreeBlock* block)
    {
        block->next = head;
        head = block;
        ++count;
    }

    FreeBlock* Pop()
    {
        FreeBlock* block = head;
        if (block) {
            head = block->next;
            --count;
        }
        return block;
    }
};

struct Shared {
    std::mutex mutex;
    std::array<List, CLASS_COUNT> lists;
};

// Never destroyed: ENet may free after static destructors have run.
Shared& TheShared()
{
    static Shared* shared = new Shared;
    return *shared;
}

// Under AddressSanitizer a block waiting in a list is poisoned past its link, and a
// block in use past the size asked for, so that the pool does not hide ENet's misuse of
// memory it has freed or overrun. Without it these do nothing.
void PoisonFree(FreeBlock* block, std::size_t sizeClass)
{
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock), CLASS_BYTES[sizeClass] - sizeof(FreeBlock));
}

void* Unpoison(void* memory, std::size_t sizeClass, std::size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(memory, size);
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(memory) + size, CLASS_BYTES[sizeClass] - size);
    return memory;
}

void* HeaderOf(FreeBlock* block)
{
    return reinterpret_cast<Header*>(block) - 1;
}

void ReturnToShared(std::size_t sizeClass, List& from, std::size_t count)
{
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    List& to = shared.lists[sizeClass];
    std::size_t keep = SHARED_LIMIT_BYTES / CLASS_BYTES[sizeClass];
    for (std::size_t i = 0; i < count; ++i) {
        FreeBlock* block = from.Pop();
        if (to.count < keep) {
            to.Push(block);
        } else {
            ASAN_UNPOISON_MEMORY_REGION(block, CLASS_BYTES[sizeClass]);
            std::free(HeaderOf(block));
        }
    }
}

// Trivially destructible, so that it stays usable until the thread is gone; Leaver
// hands its blocks back when the thread ends.
struct Local {
    std::array<List, CLASS_COUNT> lists;
    bool gone = false;
};

thread_local Local t_local;

struct Leaver {
    bool armed = false;

    ~Leaver()
    {
        for (std::size_t c = 0; c < CLASS_COUNT; ++c) {
            ReturnToShared(c, t_local.lists[c], t_local.lists[c].count);
        }
        t_local.gone = true;
    }
};

thread_local Leaver t_leaver;

std::uint32_t ClassOf(std::size_t size)
{
    for (std::uint32_t c = 0; c < CLASS_COUNT; ++c) {
        if (size <= CLASS_BYTES[c]) {
            return c;
        }
    }
    return LARGE;
}

FreeBlock* TakeFromShared(std::size_t sizeClass, List& into)
{
    Shared& shared = TheShared();
    std::lock_guard lock(shared.mutex);
    List& from = shared.lists[sizeClass];
    for (std::size_t i = 0; i < BATCH && from.head; ++i) {
        into.Push(from.Pop());
    }
    return into.Pop();
}

void* FromSystem(std::uint32_t sizeClass, std::size_t size)
{
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header) {
        return nullptr;
    }
    header->sizeClass = sizeClass;
    return header + 1;
}

void* ENET_CALLBACK EnetAllocate(std::size_t size)
{
    return EnetMemory::Allocate(size);
}

void ENET_CALLBACK EnetFree(void* memory)
{
    EnetMemory::Free(memory);
}

} // namespace

bool EnetMemory::Initialize()
{
    static const bool initialized = [] {
        ENetCallbacks callbacks{};
        callbacks.malloc = &EnetAllocate;
        callbacks.free = &EnetFree;
        return enet_initialize_with_callbacks(ENET_VERSION, &callbacks) == 0;
    }();
    return initialized;
}

void* EnetMemory::Allocate(std::size_t size)
{
    std::uint32_t sizeClass = ClassOf(size);
    if (sizeClass == LARGE) {
        return FromSystem(LARGE, size);
    }
    if (t_local.gone) {
        return FromSystem(sizeClass, CLASS_BYTES[sizeClass]);
    }
    // Using t_leaver registers its destructor for this thread.
    t_leaver.armed = true;
    FreeBlock* block = t_local.lists[sizeClass].Pop();
    if (!block) {
        block = TakeFromShared(sizeClass, t_local.lists[sizeClass]);
    }
    return block ? Unpoison(block, sizeClass, size) : FromSystem(sizeClass, CLASS_BYTES[sizeClass]);
}

void EnetMemory::Free(void* memory)
{
    if (!memory) {
        return;
    }
    Header* header = static_cast<Header*>(memory) - 1;
    std::uint32_t sizeClass = header->sizeClass;
    if (sizeClass == LARGE) {
        return std::free(header);
    }
    auto* block = static_cast<FreeBlock*>(memory);
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
    PoisonFree(block, sizeClass);
    if (t_local.gone) {
        List one;
        one.Push(block);
        return ReturnToShared(sizeClass, one, 1);
    }
    t_leaver.armed = true;
    List& list = t_local.lists[sizeClass];
    list.Push(block);
    if (list.count > LOCAL_LIMIT) {
        ReturnToShared(sizeClass, list, LOCAL_LIMIT / 2);
    }
}

} // namespace Kestrel
