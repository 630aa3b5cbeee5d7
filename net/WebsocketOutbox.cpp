/*
 * Senders append to one queue under the mutex; the I/O thread swaps it for its own emptied one and
 * walks that without the lock. Next and Written alternate until a swap brings nothing.
 */
#include "net/WebsocketOutbox.h"

#include <utility>

namespace Kestrel {

WebsocketOutbox::WebsocketOutbox()
{
    // Steady sending swaps two queues of this size back and forth.
    m_added.reserve(MAX_KEPT_QUEUE);
    m_taken.reserve(MAX_KEPT_QUEUE);
}

bool WebsocketOutbox::Add(std::span<const std::uint8_t> bytes)
{
    // Copied before locking, so m_mutex is not held meanwhile.
    Bytes copy = m_arrays.Take(bytes);
    std::lock_guard lock(m_mutex);
    m_added.push_back(std::move(copy));
    if (m_wakeSent || m_draining) {
        return false;
    }
    m_wakeSent = true;
    return true;
}

void WebsocketOutbox::Woken()
{
    std::lock_guard lock(m_mutex);
    m_wakeSent = false;
}

const WebsocketOutbox::Bytes* WebsocketOutbox::Next()
{
    if (m_next == m_taken.size()) {
        Release(m_taken);
        m_next = 0;
        std::lock_guard lock(m_mutex);
        std::swap(m_taken, m_added);
        // Changed under the same lock as the swap: a message added before it is taken now, and one
        // added after an empty swap asks for a wake.
        m_draining = !m_taken.empty();
    }
    return m_next < m_taken.size() ? &m_taken[m_next] : nullptr;
}

void WebsocketOutbox::Written()
{
    if (m_next < m_taken.size()) {
        m_arrays.GiveBack(std::move(m_taken[m_next]));
        ++m_next;
    }
}

void WebsocketOutbox::Clear()
{
    // Next swaps again, so messages added meanwhile are dropped too.
    while (Next()) {
        Written();
    }
}

std::size_t WebsocketOutbox::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_added.size() + (m_taken.size() - m_next);
}

void WebsocketOutbox::Release(std::vector<Bytes>& queue)
{
    // The arrays were given back one by one as they were written.
    queue.clear();
    if (queue.capacity() > MAX_KEPT_QUEUE) {
        std::vector<Bytes>().swap(queue);
        queue.reserve(MAX_KEPT_QUEUE);
    }
}

} // namespace Kestrel
