#pragma once

#include <cstdint>
#include <functional>

namespace KestrelServer {

// Hands out positive 32-bit identifiers in turn: after the largest it starts again at 1,
// passing over those still in use, so that none is ever negative or given twice at once.
class IdCounter {
public:
    explicit IdCounter(std::int32_t first = 1);

    // The next identifier for which `inUse` is false. `inUse` is asked only once the
    // counter has wrapped: before that every identifier is new. There are always free
    // ones: far fewer clients and rooms exist at once than there are identifiers.
    std::int32_t Next(const std::function<bool(std::int32_t)>& inUse);

private:
    std::int32_t m_next;
    bool m_wrapped = false;
};

} // namespace KestrelServer
