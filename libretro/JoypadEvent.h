#pragma once

// The core's question "is this joypad button of this port held?".
#include "libretro/Enumerations.h"

#include <cstdint>

namespace Libretro {

struct JoypadEvent {
    // The libretro port cut to its low 8 bits.
    std::uint8_t m_port = 0;
    JoypadButton m_button = JoypadButton::B;

    bool operator==(const JoypadEvent&) const = default;
};

} // namespace Libretro
