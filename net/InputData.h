#pragma once

#include <cstdint>

namespace Kestrel {

// One player's input for one frame step: the record that input messages carry.
struct InputData {
    // Only the low 24 bits of the step travel (more than 77 hours at 60 steps a second).
    static constexpr std::int32_t WIRE_STEP_MASK = 0xFFFFFF;

    std::int32_t step = 0;
    std::uint8_t slot = 0;
    std::uint16_t input = 0;

    // The record as one 64-bit value: step in bits 0-31, slot in 32-39, input in 40-55.
    constexpr std::uint64_t rawData() const
    {
        return std::uint64_t(std::uint32_t(step)) | std::uint64_t(slot) << 32 | std::uint64_t(input) << 40;
    }

    bool operator==(const InputData&) const = default;
};

} // namespace Kestrel
