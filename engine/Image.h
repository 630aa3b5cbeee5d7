#pragma once

#include "engine/Color.h"
#include "engine/Graphic.h"
#include "engine/Material.h"
#include "engine/Texture.h"

#include <memory>

namespace Oak {

// Shows a texture (or a plain colour) filling its object's rectangle, turned and scaled
// as the rectangle is, through its material.
class Image : public Graphic {
public:
    const std::shared_ptr<Texture>& GetTexture() const { return m_texture; }
    void SetTexture(std::shared_ptr<Texture> texture) { m_texture = std::move(texture); }
    Material& GetMaterial() { return m_material; }
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }

    void Draw(Renderer& renderer, const Rect& rect) override;

private:
    std::shared_ptr<Texture> m_texture;
    Material m_material;
    Color m_color = Color::White();
};

} // namespace Oak
