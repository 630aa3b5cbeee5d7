#pragma once

#include "engine/Vector2.h"

#include <cstdint>

// The digital direction of a stick's offset, as -1, 0 or 1 on each axis (y up), and the
// input-word bits of a direction.
class StickDirection {
public:
    // Each axis on its own, beyond the dead zone either way.
    static Oak::Vector2 ByAxes(Oak::Vector2 offset, float deadZone);
    // By the offset's angle: four 60-degree sectors for the four directions and four
    // 30-degree sectors for the diagonals between them. Nothing while the squared length
    // of the offset is at most `squaredDeadZone`.
    static Oak::Vector2 ByAngle(Oak::Vector2 offset, float squaredDeadZone);
    static std::uint16_t Bits(Oak::Vector2 direction);
};
