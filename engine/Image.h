#pragma once

#include "engine/Color.h"
#include "engine/DrawItem.h"
#include "engine/Graphic.h"
#include "engine/Material.h"
#include "engine/Texture.h"

#include <memory>

namespace Oak {

// The texels kept unstretched at each edge of a nine-slice picture: its corners stay
// as drawn, its edges stretch one way and its middle both.
struct SliceBorder {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    bool IsEmpty() const { return left <= 0.0f && bottom <= 0.0f && right <= 0.0f && top <= 0.0f; }
};

// Shows a texture (or a plain colour) filling its object's rectangle, turned and scaled
// as the rectangle is, through its material. A fill amount below 1 shows only that
// share of it from the left (a bar); a slice border draws the texture as nine slices, so
// a small rounded picture makes a panel of any size. It takes the pointer by default.
class Image : public Graphic {
public:
    Image() : Graphic(true) {}

    const std::shared_ptr<Texture>& GetTexture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture> texture) { m_texture = std::move(texture); }
    Material& GetMaterial() { return m_material; }
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    float GetFillAmount() const { return m_fillAmount; }
    // Clamped to 0 to 1.
    void SetFillAmount(float amount);
    // `border` in texels; `scale` layout units per texel at the edges.
    void SetSlice(SliceBorder border, float scale = 1.0f)
    {
        m_slice = border;
        m_sliceScale = scale;
    }

    using Graphic::Draw;
    void Draw(Renderer& renderer, const Rect& rect, const DrawState& state) override;

private:
    void DrawSliced(Renderer& renderer, const Rect& rect, DrawItem& item);

    std::shared_ptr<Texture> m_texture;
    Material m_material;
    Color m_color = Color::White();
    float m_fillAmount = 1.0f;
    SliceBorder m_slice;
    float m_sliceScale = 1.0f;
};

} // namespace Oak
