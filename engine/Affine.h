#pragma once

#include "engine/Rect.h"
#include "engine/Vector2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Oak {

// A 2D affine map (turn, scale, move) from an object's layout units to screen pixels:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static Affine Translation(Vector2 by) { return {1.0f, 0.0f, 0.0f, 1.0f, by.x, by.y}; }
    // Scaled by `scale` and turned by `degrees` counter-clockwise about `pivot`.
    static Affine About(Vector2 pivot, Vector2 scale, float degrees)
    {
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        Affine turn{cosine * scale.x, sine * scale.x, -sine * scale.y, cosine * scale.y, 0.0f, 0.0f};
        return Translation(pivot) * turn * Translation(pivot * -1.0f);
    }

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Without the move: for directions and sizes.
    Vector2 ApplyLinear(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    Affine Inverse() const
    {
        const float det = a * d - b * c;
        if (det == 0.0f) {
            return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        }
        const float inv = 1.0f / det;
        Affine result{d * inv, -b * inv, -c * inv, a * inv, 0.0f, 0.0f};
        Vector2 move = result.ApplyLinear({tx, ty});
        result.tx = -move.x;
        result.ty = -move.y;
        return result;
    }

    // How much lengths grow, on average over both axes.
    float Scale() const { return std::sqrt(std::abs(a * d - b * c)); }
    bool IsAxisAligned() const { return b == 0.0f && c == 0.0f; }
    bool IsIdentity() const { return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f && tx == 0.0f && ty == 0.0f; }

    // The smallest upright rectangle holding the mapped rectangle.
    Rect Bounds(const Rect& r) const
    {
        Vector2 p0 = Apply(r.Min());
        Vector2 p1 = Apply({r.x + r.width, r.y});
        Vector2 p2 = Apply({r.x, r.y + r.height});
        Vector2 p3 = Apply(r.Max());
        float minX = std::min({p0.x, p1.x, p2.x, p3.x});
        float minY = std::min({p0.y, p1.y, p2.y, p3.y});
        float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
        float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
        return {minX, minY, maxX - minX, maxY - minY};
    }

    // The map `n` first, then `m`.
    friend Affine operator*(const Affine& m, const Affine& n)
    {
        return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d, m.b * n.c + m.d * n.d,
                m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
    }
    friend bool operator==(const Affine&, const Affine&) = default;
};

// The overlap of two rectangles; empty (zero size) when they do not meet.
inline Rect Intersection(const Rect& p, const Rect& q)
{
    float x0 = std::max(p.x, q.x);
    float y0 = std::max(p.y, q.y);
    float x1 = std::min(p.x + p.width, q.x + q.width);
    float y1 = std::min(p.y + p.height, q.y + q.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

} // namespace Oak
