#pragma once

#include "engine/Vector2.h"

namespace Oak {

// An axis-aligned rectangle: its lower-left corner and its size, y pointing up.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 point) const { return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Oak
