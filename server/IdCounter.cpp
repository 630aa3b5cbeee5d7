/*
 * Steps through the identifiers, asking about use only after the first wrap.
 */
#include "IdCounter.h"

#include <limits>

namespace KestrelServer {

IdCounter::IdCounter(std::int32_t first) : m_next(first < 1 ? 1 : first) {}

std::int32_t IdCounter::Next(const std::function<bool(std::int32_t)>& inUse)
{
    for (;;) {
        std::int32_t id = m_next;
        // Set back before the increment could overflow; the largest itself is still given out, if
        // not in use.
        if (id == std::numeric_limits<std::int32_t>::max()) {
            m_next = 1;
            m_wrapped = true;
        } else {
            ++m_next;
        }
        if (!m_wrapped || !inUse(id)) {
            return id;
        }
    }
}

} // namespace KestrelServer
