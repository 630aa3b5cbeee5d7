#include "engine/ScreenSpace.h"

#include "engine/GameObject.h"
#include "engine/LayoutWalk.h"

namespace Oak {

Rect ScreenSpace::RectOf(GameObject& object)
{
    return LayoutWalk::NodeOf(object).ScreenRect();
}

Vector2 ScreenSpace::PositionOf(GameObject& object)
{
    LayoutNode node = LayoutWalk::NodeOf(object);
    return node.transform.Apply(node.rect.Min() + node.rect.Size() * object.GetRectTransform().pivot);
}

void ScreenSpace::MoveTo(GameObject& object, Vector2 position)
{
    // The offset is in the parent's units, which its scale and turn map to the screen.
    Affine parent = object.GetParent() ? LayoutWalk::NodeOf(*object.GetParent()).transform : Affine{};
    Vector2 by = parent.Inverse().ApplyLinear(position - PositionOf(object));
    RectTransform& transform = object.GetRectTransform();
    transform.anchoredPosition = transform.anchoredPosition + by;
}

} // namespace Oak
