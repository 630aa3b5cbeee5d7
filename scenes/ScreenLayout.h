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

// By the object's top-right corner, `right` to the left of and `y` down from its
// parent's top-right corner: it keeps to the right edge of a wider screen.
inline void PlaceTopRight(Oak::GameObject& object, float right, float y, float width, float height)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {1.0f, 1.0f};
    rect.anchoredPosition = {-right, -y};
    rect.sizeDelta = {width, height};
}

// Centred across the parent, `y` down from its top.
inline void PlaceTopCentre(Oak::GameObject& object, float y, float width, float height)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
    rect.anchoredPosition = {0.0f, -y};
    rect.sizeDelta = {width, height};
}

// By the object's bottom-left corner, x to the right of and `bottom` up from its
// parent's bottom-left corner.
inline void PlaceBottomLeft(Oak::GameObject& object, float x, float bottom, float width, float height)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 0.0f};
    rect.anchoredPosition = {x, bottom};
    rect.sizeDelta = {width, height};
}

// Over the parent less the four margins: it grows with the screen.
inline void PlaceStretched(Oak::GameObject& object, float left, float top, float right, float bottom)
{
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {left, -top};
    rect.sizeDelta = {-(left + right), -(top + bottom)};
}

// Over the parent's height less `top` and `bottom`, `width` wide at `x`.
inline void PlaceColumn(Oak::GameObject& object, float x, float width, float top, float bottom)
{
    PlaceStretched(object, x, top, 0.0f, bottom);
    Oak::RectTransform& rect = object.GetRectTransform();
    rect.anchorMax.x = 0.0f;
    rect.sizeDelta.x = width;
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
