#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace Kestrel {

// Byte arrays for received messages, handed back once they are dealt with, so that a
// steady flow of messages reuses the same storage instead of allocating for each one.
// Any thread may take or give back. Under AddressSanitizer an array waiting here is
// poisoned, so that a use of one after it was given back is caught.
class ByteBufferPool {
public:
    // Arrays that grew larger than this (a saved state) go back to the system.
    static constexpr std::size_t MAX_KEPT_BYTES = 4096;
    static constexpr std::size_t MAX_KEPT = 256;
    // What a new array starts with, so that one made for a short message fits the next.
    static constexpr std::size_t FIRST_BYTES = 64;

    ByteBufferPool();
    ByteBufferPool(const ByteBufferPool&) = delete;
    ByteBufferPool& operator=(const ByteBufferPool&) = delete;
    ~ByteBufferPool();

    // An array holding a copy of `bytes`, which the caller owns.
    std::vector<std::uint8_t> Take(std::span<const std::uint8_t> bytes);
    // Keeps the array's storage for a later Take, unless the pool is full or it is large.
    void GiveBack(std::vector<std::uint8_t> buffer);
    // Arrays waiting to be taken.
    std::size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_free;
};

} // namespace Kestrel
