#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace KestrelServer {

// One encoded message's bytes. A short one (the input and heartbeat replies relayed all
// the time) is kept in the object itself, so that a shared one made with make_shared
// takes one allocation rather than two.
class MessageBytes {
public:
    static constexpr std::size_t INLINE_BYTES = 32;

    // `size` zero bytes, to be written through data().
    explicit MessageBytes(std::size_t size);
    explicit MessageBytes(std::vector<std::uint8_t> bytes);

    std::uint8_t* data() { return IsInline() ? m_inline.data() : m_large.data(); }
    const std::uint8_t* data() const { return IsInline() ? m_inline.data() : m_large.data(); }
    std::size_t size() const { return m_size; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + m_size; }
    operator std::span<const std::uint8_t>() const { return {data(), m_size}; }

private:
    bool IsInline() const { return m_size <= INLINE_BYTES; }

    std::size_t m_size;
    std::array<std::uint8_t, INLINE_BYTES> m_inline{};
    std::vector<std::uint8_t> m_large;
};

} // namespace KestrelServer
