#pragma once

// One stereo frame of the core's sound.
#include <cstdint>

namespace Libretro {

struct AudioSample {
    std::int16_t m_left = 0;
    std::int16_t m_right = 0;

    bool operator==(const AudioSample&) const = default;
};

} // namespace Libretro
