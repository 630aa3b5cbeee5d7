#pragma once

#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace Oak {

// Where a game object sits on the screen, relative to its parent's rectangle: anchors as
// fractions of the parent, a pivot as a fraction of itself, an offset of the pivot from
// the anchors, and the size beyond the anchors' span. Rotation and scale turn and grow
// the rectangle about its pivot when it is drawn.
struct RectTransform {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 localScale{1.0f, 1.0f};
    // Degrees, counter-clockwise.
    float localRotation = 0.0f;

    // The rectangle within the parent's rectangle, before rotation and scale.
    Rect RectIn(const Rect& parent) const
    {
        Vector2 anchorLow = parent.Min() + parent.Size() * anchorMin;
        Vector2 anchorHigh = parent.Min() + parent.Size() * anchorMax;
        Vector2 size = anchorHigh - anchorLow + sizeDelta;
        Vector2 pivotAt = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
        Vector2 low = pivotAt - size * pivot;
        return {low.x, low.y, size.x, size.y};
    }

    // Stretches over the whole parent.
    void Fill()
    {
        anchorMin = {0.0f, 0.0f};
        anchorMax = {1.0f, 1.0f};
        anchoredPosition = {};
        sizeDelta = {};
    }
};

} // namespace Oak
