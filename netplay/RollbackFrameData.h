#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Kestrel {

// One saved core state: the state before step m_step ran, or no state (step -1).
struct RollbackFrameData {
    std::int32_t m_step = -1;
    // The core's serialization; its length is fixed when the buffer is made.
    std::vector<std::uint8_t> m_data;
    // The hash of m_data, taken when first asked for and forgotten when the entry is
    // given a new state: a large state costs about as much to hash as a step to run.
    std::optional<std::uint32_t> m_hash;
};

} // namespace Kestrel
