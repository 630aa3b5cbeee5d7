#pragma once

#include <string_view>

namespace Oak {

// The names of the input axes the platform reports, each from -1 to 1. Negative values
// mean left on the horizontal axes and up on the vertical ones.
struct InputAxis {
    // The left stick of the gamepads.
    static constexpr std::string_view AXIS1 = "Axis1";
    static constexpr std::string_view AXIS2 = "Axis2";
    // The directional pads, and the arrow keys.
    static constexpr std::string_view AXIS5 = "Axis5";
    static constexpr std::string_view AXIS6 = "Axis6";
    // Whichever of the left stick, the directional pads and the arrow keys is pushed furthest sideways.
    static constexpr std::string_view HORIZONTAL = "Horizontal";
};

} // namespace Oak
