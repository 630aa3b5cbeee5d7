/*
 * Size alone settles where the bytes lie: up to 32 stay in m_inline and m_large stays empty, while
 * 33 go to m_large.
 */
#include "server/MessageBytes.h"

#include <algorithm>

namespace KestrelServer {

MessageBytes::MessageBytes(std::size_t size) : m_size(size)
{
    if (!IsInline()) {
        m_large.resize(size);
    }
}

MessageBytes::MessageBytes(std::vector<std::uint8_t> bytes) : m_size(bytes.size())
{
    if (IsInline()) {
        std::ranges::copy(bytes, m_inline.begin());
    } else {
        m_large = std::move(bytes);
    }
}

} // namespace KestrelServer
