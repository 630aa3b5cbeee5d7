/*
 * Computes rectangles recursively from the root down and moves objects by offsets.
 */
#include "engine/ScreenSpace.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"

namespace Oak {

Rect ScreenSpace::RectOf(GameObject& object)
{
    Rect parent = object.GetParent() ? RectOf(*object.GetParent()) : Screen::Bounds();
    return object.GetRectTransform().RectIn(parent);
}

Vector2 ScreenSpace::PositionOf(GameObject& object)
{
    Rect rect = RectOf(object);
    // With its minimum at (100, 50), size (200, 100) and pivot (0.5, 0.5), the result is (200,
    // 100).
    return rect.Min() + rect.Size() * object.GetRectTransform().pivot;
}

void ScreenSpace::MoveTo(GameObject& object, Vector2 position)
{
    RectTransform& transform = object.GetRectTransform();
    // A pivot at x 300 sent to 340 adds 40.
    transform.anchoredPosition = transform.anchoredPosition + (position - PositionOf(object));
}

} // namespace Oak
