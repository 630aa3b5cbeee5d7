#pragma once

#include "engine/Color.h"
#include "engine/Material.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace Oak {

// One rectangle to draw: where (screen pixels, y up, before rotation), turned by
// `rotation` degrees counter-clockwise about `pivot` (a screen point), tinted by `color`,
// showing `uv` of `texture` (or the colour alone without one) through `material`.
struct DrawItem {
    Rect rect;
    Vector2 pivot;
    float rotation = 0.0f;
    Color color = Color::White();
    const Texture* texture = nullptr;
    const Material* material = nullptr;
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace Oak
