#pragma once

#include "engine/Affine.h"
#include "engine/Color.h"
#include "engine/Material.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace Oak {

// One rectangle to draw: `rect` turned by `rotation` degrees counter-clockwise about
// `pivot`, then mapped to screen pixels (y up) by `transform`; tinted by `color`, showing
// `uv` of `texture` (or the colour alone without one) through `material`.
struct DrawItem {
    Rect rect;
    Vector2 pivot;
    float rotation = 0.0f;
    Color color = Color::White();
    const Texture* texture = nullptr;
    const Material* material = nullptr;
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    Affine transform;

    // The four corners on the screen: bottom left, bottom right, top left, top right.
    void Corners(Vector2 (&corners)[4]) const
    {
        Affine full = rotation == 0.0f ? transform : transform * Affine::About(pivot, {1.0f, 1.0f}, rotation);
        corners[0] = full.Apply({rect.x, rect.y});
        corners[1] = full.Apply({rect.x + rect.width, rect.y});
        corners[2] = full.Apply({rect.x, rect.y + rect.height});
        corners[3] = full.Apply({rect.x + rect.width, rect.y + rect.height});
    }
};

} // namespace Oak
