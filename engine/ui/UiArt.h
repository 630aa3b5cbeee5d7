#pragma once

#include "engine/Image.h"
#include "engine/Texture.h"

#include <memory>

namespace Oak {

class Renderer;

// The toolkit's own artwork, drawn by code into small white textures (tinted by the image
// colour) the first time each is asked for, and kept for the engine's life.
class UiArt {
public:
    // Texels of the rounded corners of RoundedRect and Ring (their nine-slice border).
    static constexpr int CORNER = 16;
    static constexpr int SIZE = 64;
    // Width of the ring's line, in texels.
    static constexpr int RING_WIDTH = 4;

    explicit UiArt(Renderer& renderer) : m_renderer(renderer) {}

    // The art of the running engine.
    static UiArt& Current();

    // A filled square with rounded corners; draw it nine-sliced with CORNER.
    std::shared_ptr<Texture> RoundedRect();
    // The outline of RoundedRect, RING_WIDTH thick.
    std::shared_ptr<Texture> Ring();
    std::shared_ptr<Texture> Circle();
    // The outline of Circle, RING_WIDTH thick.
    std::shared_ptr<Texture> CircleRing();
    std::shared_ptr<Texture> Check();
    // A chevron pointing down.
    std::shared_ptr<Texture> Arrow();

    // Puts a rounded picture on `image` for corners of `radius` layout units.
    void MakeRounded(Image& image, float radius);
    void MakeRing(Image& image, float radius);

private:
    template <class Coverage>
    std::shared_ptr<Texture> Paint(std::shared_ptr<Texture>& kept, Coverage coverage);

    Renderer& m_renderer;
    std::shared_ptr<Texture> m_roundedRect;
    std::shared_ptr<Texture> m_ring;
    std::shared_ptr<Texture> m_circle;
    std::shared_ptr<Texture> m_circleRing;
    std::shared_ptr<Texture> m_check;
    std::shared_ptr<Texture> m_arrow;
};

} // namespace Oak
