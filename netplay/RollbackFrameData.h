#pragma once

#include <cstdint>
#include <vector>

namespace Kestrel {

// One saved core state: the state before step m_step ran, or no state (step -1).
struct RollbackFrameData {
    std::int32_t m_step = -1;
    // The core's serialization; its length is fixed when the buffer is made.
    std::vector<std::uint8_t> m_data;
};

} // namespace Kestrel
