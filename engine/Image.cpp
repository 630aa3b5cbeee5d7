/*
 * Turns an image's rectangle into one draw item, scaled about the pivot so that this point stays
 * put.
 */
#include "engine/Image.h"

#include "engine/GameObject.h"
#include "engine/Renderer.h"

namespace Oak {

void Image::Draw(Renderer& renderer, const Rect& rect)
{
    const RectTransform& transform = GetRectTransform();
    Vector2 size = rect.Size() * transform.localScale;
    Vector2 pivot = rect.Min() + rect.Size() * transform.pivot;
    // With width 100 from x 0, scale 2 and pivot 0.5, the pivot is at 50 and the left edge moves
    // to -50.
    Vector2 low = pivot - size * transform.pivot;
    DrawItem item;
    item.rect = {low.x, low.y, size.x, size.y};
    item.pivot = pivot;
    item.rotation = transform.localRotation;
    item.color = m_color;
    item.texture = m_texture.get();
    item.material = &m_material;
    renderer.Draw(item);
}

} // namespace Oak
