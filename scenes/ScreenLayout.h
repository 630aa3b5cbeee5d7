#pragma once

#include "engine/GameObject.h"

// Placing the screens' objects in layout units of the 1280x720 canvas.
namespace ScreenLayout {

// By the object's top-left corner, x to the right of and y down from its parent's
// top-left corner.
inline void PlaceTopLeft(Oak::GameObject& object, float x, float y, float width, float height)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {x, -y};
    rect.sizeDelta = {width, height};
}

// Over the parent's whole width, `height` high, `y` down from its top.
inline void PlaceRow(Oak::GameObject& object, float y, float height, float margin = 0.0f)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = {0.0f, 1.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -y};
    rect.sizeDelta = {-2.0f * margin, height};
}

} // namespace ScreenLayout
