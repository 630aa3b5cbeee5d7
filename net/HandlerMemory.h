#pragma once

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Kestrel {

// Room for one asynchronous operation's handler at a time, reused operation after
// operation: Asio recycles handler memory only on the context's own threads, and there in
// a single slot that operations running side by side take from each other, so a post from
// another thread, or a write beside a read, would otherwise allocate every time. A second
// operation while the room is taken, or a larger one, gets its memory from the system.
// It must outlive the I/O context, whose pending operations hand their memory back as it
// goes.
class HandlerMemory {
public:
    // A socket write's operation holds its list of up to 64 buffers.
    static constexpr std::size_t SIZE = 2048;

    HandlerMemory() { ASAN_POISON_MEMORY_REGION(m_storage, SIZE); }
    HandlerMemory(const HandlerMemory&) = delete;
    HandlerMemory& operator=(const HandlerMemory&) = delete;
    ~HandlerMemory() { ASAN_UNPOISON_MEMORY_REGION(m_storage, SIZE); }

    void* Allocate(std::size_t size)
    {
        if (size <= SIZE && !m_taken.exchange(true, std::memory_order_acquire)) {
            ASAN_UNPOISON_MEMORY_REGION(m_storage, SIZE);
            return m_storage;
        }
        return ::operator new(size);
    }

    void Deallocate(void* pointer)
    {
        if (pointer != m_storage) {
            ::operator delete(pointer);
            return;
        }
        ASAN_POISON_MEMORY_REGION(m_storage, SIZE);
        m_taken.store(false, std::memory_order_release);
    }

    // What a handler's allocator_type hands Asio.
    template <class T>
    class Allocator {
    public:
        using value_type = T;

        explicit Allocator(HandlerMemory& memory) noexcept : m_memory(&memory) {}
        template <class U>
        Allocator(const Allocator<U>& other) noexcept : m_memory(other.Memory())
        {
        }

        T* allocate(std::size_t count) { return static_cast<T*>(m_memory->Allocate(sizeof(T) * count)); }
        void deallocate(T* pointer, std::size_t) noexcept { m_memory->Deallocate(pointer); }
        HandlerMemory* Memory() const noexcept { return m_memory; }

        template <class U>
        bool operator==(const Allocator<U>& other) const noexcept
        {
            return m_memory == other.Memory();
        }

    private:
        HandlerMemory* m_memory;
    };

    // A handler whose operations take their memory from here.
    template <class Handler>
    class Bound {
    public:
        using allocator_type = Allocator<void>;

        Bound(Handler handler, HandlerMemory& memory) : m_handler(std::move(handler)), m_memory(&memory) {}

        allocator_type get_allocator() const noexcept { return allocator_type(*m_memory); }

        template <class... Arguments>
        void operator()(Arguments&&... arguments)
        {
            m_handler(std::forward<Arguments>(arguments)...);
        }

    private:
        Handler m_handler;
        HandlerMemory* m_memory;
    };

    template <class Handler>
    Bound<std::decay_t<Handler>> Bind(Handler&& handler)
    {
        return Bound<std::decay_t<Handler>>(std::forward<Handler>(handler), *this);
    }

private:
    alignas(std::max_align_t) std::byte m_storage[SIZE];
    std::atomic<bool> m_taken{false};
};

} // namespace Kestrel
