#pragma once

#include "net/ByteBufferPool.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace Kestrel {

// The messages waiting to be written to a WebSocket, handed over from any thread to the
// I/O thread that writes them one at a time in the order they were added. Arrays and
// queues are reused, so that a steady flow of sends allocates nothing; it also says when
// the I/O thread must be woken, which is only when it is not writing already.
class WebsocketOutbox {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A queue that grew past this in a burst goes back to the system once it is empty.
    static constexpr std::size_t MAX_KEPT_QUEUE = 256;

    WebsocketOutbox();
    WebsocketOutbox(const WebsocketOutbox&) = delete;
    WebsocketOutbox& operator=(const WebsocketOutbox&) = delete;

    // Any thread: queues a copy of `bytes`. True when the caller must wake the I/O thread,
    // which then calls Woken; false while a wake is on its way or the I/O thread will look
    // at the queue again by itself.
    bool Add(std::span<const std::uint8_t> bytes);

    // The I/O thread only, from here on.
    void Woken();
    // The message to write next, which stays in place until Written; nullptr when none
    // waits, and then the next Add asks for a wake.
    const Bytes* Next();
    void Written();
    // Drops everything that waits, for a connection that cannot write any more; not
    // while a write of Next's message is under way.
    void Clear();
    // Messages added and not yet written or dropped.
    std::size_t Size() const;

private:
    static void Release(std::vector<Bytes>& queue);

    ByteBufferPool m_arrays;
    mutable std::mutex m_mutex;
    // Added and not taken by the I/O thread yet.
    std::vector<Bytes> m_added;
    bool m_wakeSent = false;
    // The I/O thread takes from m_added again once it has written what it holds.
    bool m_draining = false;
    // The I/O thread's: taken from m_added, written up to m_next.
    std::vector<Bytes> m_taken;
    std::size_t m_next = 0;
};

} // namespace Kestrel
