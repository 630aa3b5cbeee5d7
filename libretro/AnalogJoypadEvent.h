#pragma once

// The core's question "where is this axis of this thumb stick?".
#include "libretro/Enumerations.h"

#include <cstdint>

namespace Libretro {

struct AnalogJoypadEvent {
    std::uint8_t m_port = 0;
    ThumbStick m_stick = ThumbStick::Left;
    ThumbStickDirection m_direction = ThumbStickDirection::X;

    bool operator==(const AnalogJoypadEvent&) const = default;
};

} // namespace Libretro
