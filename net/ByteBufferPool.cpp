/*
 * Received bytes are copied into recycled vectors: Take pops a kept one or starts a new one, and
 * GiveBack clears it and puts it back on the list under the mutex.
 */
#include "net/ByteBufferPool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <utility>

namespace Kestrel {

ByteBufferPool::ByteBufferPool()
{
    // Giving back never allocates.
    m_free.reserve(MAX_KEPT);
}

ByteBufferPool::~ByteBufferPool()
{
    // Kept storage is still poisoned and must be opened before the vectors free it.
    for (std::vector<std::uint8_t>& buffer : m_free) {
        ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.capacity());
    }
}

std::vector<std::uint8_t> ByteBufferPool::Take(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> buffer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            buffer = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    // Must come before the writes below, which run outside the lock.
    ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.capacity());
    buffer.reserve(std::max(bytes.size(), FIRST_BYTES));
    buffer.assign(bytes.begin(), bytes.end());
    return buffer;
}

void ByteBufferPool::GiveBack(std::vector<std::uint8_t> buffer)
{
    if (buffer.capacity() == 0 || buffer.capacity() > MAX_KEPT_BYTES) {
        return;
    }
    buffer.clear();
    std::lock_guard lock(m_mutex);
    if (m_free.size() < MAX_KEPT) {
        // Marks the whole capacity, which clear() kept, matching what Take unpoisons.
        ASAN_POISON_MEMORY_REGION(buffer.data(), buffer.capacity());
        m_free.push_back(std::move(buffer));
    }
}

std::size_t ByteBufferPool::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_free.size();
}

} // namespace Kestrel
