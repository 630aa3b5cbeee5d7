#pragma once

#include <cstddef>

namespace Kestrel {

// ENet's own allocations (packets, queued commands, acknowledgements) served from free
// lists of a few block sizes, so that a connection at rest takes nothing more from the
// system allocator. Blocks a thread frees stay with it up to a limit and then go back to
// a list all threads share, since a packet made on one thread is often freed on another.
class EnetMemory {
public:
    // Installs the pool and initialises ENet, once per process: every user of ENet calls
    // this before its first ENet call. False when ENet cannot be initialised.
    static bool Initialize();

    static void* Allocate(std::size_t size);
    static void Free(void* memory);
};

} // namespace Kestrel
