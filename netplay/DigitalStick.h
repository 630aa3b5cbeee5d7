#pragma once

#include "libretro/AnalogJoypadEvent.h"
#include "libretro/Enumerations.h"

#include <cstdint>

// A thumb stick axis answered from the directional buttons, as every game's input is
// digital: -1 with the left (up) button alone, 1 with the right (down) one, else 0.
class DigitalStick {
public:
    template <class Held>
    static double Axis(Libretro::AnalogJoypadEvent e, Held held)
    {
        bool horizontal = e.m_direction == Libretro::ThumbStickDirection::X;
        bool first = held(horizontal ? Libretro::JoypadButton::Left : Libretro::JoypadButton::Up);
        bool second = held(horizontal ? Libretro::JoypadButton::Right : Libretro::JoypadButton::Down);
        if (first == second) {
            return 0.0;
        }
        return first ? -1.0 : 1.0;
    }
};
