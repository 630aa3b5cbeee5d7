/*
 * Turns an image component into draw items: one quad for a plain picture or colour, up to nine for
 * a sliced one. Draw fills in the colour, texture, material and transform once, and DrawSliced
 * reuses that item, changing just its rectangle and texture coordinates. Both cut the picture at
 * the fill amount rather than squeezing it.
 */
#include "engine/Image.h"

#include "engine/Renderer.h"

#include <algorithm>

namespace Oak {

void Image::SetFillAmount(float amount)
{
    m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::Draw(Renderer& renderer, const Rect& rect, const DrawState& state)
{
    if (m_fillAmount <= 0.0f) {
        return;
    }
    DrawItem item;
    item.color = m_color.WithAlpha(m_color.a * state.alpha);
    item.texture = m_texture.get();
    item.material = &m_material;
    item.transform = state.transform;
    if (m_texture && !m_slice.IsEmpty()) {
        DrawSliced(renderer, rect, item);
        return;
    }
    // Rectangle and u range shrink by the same share: 200 wide at 0.25 draws 50 units showing the
    // left quarter.
    item.rect = {rect.x, rect.y, rect.width * m_fillAmount, rect.height};
    item.uv = {0.0f, 0.0f, m_fillAmount, 1.0f};
    renderer.Draw(item);
}

void Image::DrawSliced(Renderer& renderer, const Rect& rect, DrawItem& item)
{
    const float texW = static_cast<float>(m_texture->Width());
    const float texH = static_cast<float>(m_texture->Height());
    // Edges that would not fit shrink together.
    float left = m_slice.left * m_sliceScale;
    float right = m_slice.right * m_sliceScale;
    float bottom = m_slice.bottom * m_sliceScale;
    float top = m_slice.top * m_sliceScale;
    // Borders of 30 and 30 in a width of 40 scale by 40/60 to 20 each, leaving the middle column
    // no width.
    float shrinkX = left + right > rect.width && left + right > 0.0f ? rect.width / (left + right) : 1.0f;
    float shrinkY = bottom + top > rect.height && bottom + top > 0.0f ? rect.height / (bottom + top) : 1.0f;
    left *= shrinkX;
    right *= shrinkX;
    bottom *= shrinkY;
    top *= shrinkY;
    const float xs[4] = {rect.x, rect.x + left, rect.x + rect.width - right, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
    // Texture coordinates: u from the left, v from the top.
    const float us[4] = {0.0f, m_slice.left / texW, 1.0f - m_slice.right / texW, 1.0f};
    const float vs[4] = {1.0f, 1.0f - m_slice.bottom / texH, m_slice.top / texH, 0.0f};
    const float fillEnd = rect.x + rect.width * m_fillAmount;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            float x0 = xs[column];
            float x1 = std::min(xs[column + 1], fillEnd);
            float height = ys[row + 1] - ys[row];
            if (x1 <= x0 || height <= 0.0f) {
                continue;
            }
            // A column the fill ends inside keeps that share of its u range: from 20 to 80 with
            // the fill ending at 50, half.
            float part = (x1 - x0) / (xs[column + 1] - xs[column]);
            item.rect = {x0, ys[row], x1 - x0, height};
            // Rows go up while v goes down, so the row's smaller v is at row + 1.
            item.uv = {us[column], vs[row + 1], (us[column + 1] - us[column]) * part, vs[row] - vs[row + 1]};
            renderer.Draw(item);
        }
    }
}

} // namespace Oak
