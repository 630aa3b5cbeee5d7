/*
 * A plain value type with component-wise arithmetic: the product of two vectors is again a vector,
 * so {2, 3} * {4, 5} is {8, 15}.
 */
#pragma once

#include <cmath>

namespace Oak {

// A 2D point or size in screen units.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Compares the floats exactly, without a tolerance.
    friend bool operator==(Vector2 a, Vector2 b) = default;

    float Length() const { return std::sqrt(x * x + y * y); }
};

} // namespace Oak
