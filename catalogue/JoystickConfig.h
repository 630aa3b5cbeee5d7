#pragma once

#include <cstdint>

// The kind of controls an arcade game was built with.
enum class JoystickConfig : std::int32_t {
    unknown = 0,
    joy8way = 1,
    joy4way = 2,
    joy2way = 3,
    doublejoy8way = 4,
    steeringwheel = 5,
    lightgun = 6,
    dial = 7,
    trackball = 8,
    nostick = 9,
    other = 10,
    paddle = 11,
    flightstick = 12,
};
