/*
 * Draws the interface's shapes into textures from distance functions. Each shape passes Paint a
 * function that gives the coverage at a texel's centre; Paint creates and fills the texture on the
 * first request and hands out the kept one afterwards. MakeRounded and MakeRing put the two sliced
 * shapes on an image, scaled to the wanted corner radius.
 */
#include "engine/ui/UiArt.h"

#include "engine/Engine.h"
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Oak {

namespace {

// Distance from p to the rounded square of the art's size (negative inside).
float RoundedDistance(float x, float y, float size, float radius)
{
    float half = size * 0.5f;
    // Folds the square onto one quadrant, measured from the centre of the corner's arc. With size
    // 64 and radius 16, the point (64, 32) gives qx 16 and qy -16, so the distance is 16 + 0 - 16
    // = 0: on the edge.
    float qx = std::abs(x - half) - (half - radius);
    float qy = std::abs(y - half) - (half - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Distance from p to the circle filling the art (negative inside).
float CircleDistance(float x, float y)
{
    // The radius is 31, one texel short of the border, which leaves room for the soft edge.
    return std::hypot(x - UiArt::SIZE * 0.5f, y - UiArt::SIZE * 0.5f) - (UiArt::SIZE * 0.5f - 1.0f);
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by)
{
    float dx = bx - ax;
    float dy = by - ay;
    // The clamp measures points beyond an end to that end, which rounds the stroke's tips. The two
    // ends must differ, or this divides by zero.
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// Coverage of a pixel by a shape from its distance: smooth over one texel.
float Cover(float distance)
{
    // Half a texel inside gives 1, on the edge 0.5, half a texel outside 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

} // namespace

UiArt& UiArt::Current()
{
    return Engine::Current().Art();
}

template <class Coverage>
std::shared_ptr<Texture> UiArt::Paint(std::shared_ptr<Texture>& kept, Coverage coverage)
{
    if (kept) {
        return kept;
    }
    kept = m_renderer.CreateTexture(SIZE, SIZE, TextureFormat::BGRA32, false);
    // A failed creation leaves the slot null, so the next request tries again.
    if (!kept) {
        return nullptr;
    }
    kept->SetFilter(FilterMode::Bilinear);
    std::vector<std::uint8_t> texels(kept->SizeInBytes());
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            float alpha = coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            std::uint8_t* texel = &texels[(static_cast<std::size_t>(y) * SIZE + x) * 4];
            // White even where alpha is 0, so that bilinear filtering brings no dark fringe into
            // the edges.
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    kept->Upload(texels);
    return kept;
}

std::shared_ptr<Texture> UiArt::RoundedRect()
{
    return Paint(m_roundedRect, [](float x, float y) { return Cover(RoundedDistance(x, y, SIZE, CORNER)); });
}

std::shared_ptr<Texture> UiArt::Ring()
{
    return Paint(m_ring, [](float x, float y) {
        float d = RoundedDistance(x, y, SIZE, CORNER);
        // The line lies inside the outline, where d runs from -4 to 0: its middle, d = -2, gives
        // -2 and full cover, and d = 0 gives half cover.
        return Cover(std::abs(d + RING_WIDTH * 0.5f) - RING_WIDTH * 0.5f);
    });
}

std::shared_ptr<Texture> UiArt::Circle()
{
    return Paint(m_circle, [](float x, float y) { return Cover(CircleDistance(x, y)); });
}

std::shared_ptr<Texture> UiArt::CircleRing()
{
    return Paint(m_circleRing, [](float x, float y) { return Cover(std::abs(CircleDistance(x, y) + RING_WIDTH * 0.5f) - RING_WIDTH * 0.5f); });
}

std::shared_ptr<Texture> UiArt::Check()
{
    // Rows run from the top in the texture.
    return Paint(m_check, [](float x, float y) {
        float d = std::min(SegmentDistance(x, y, 14, 33, 27, 46), SegmentDistance(x, y, 27, 46, 50, 19));
        return Cover(d - 4.5f);
    });
}

std::shared_ptr<Texture> UiArt::Arrow()
{
    return Paint(m_arrow, [](float x, float y) {
        float d = std::min(SegmentDistance(x, y, 16, 24, 32, 40), SegmentDistance(x, y, 32, 40, 48, 24));
        return Cover(d - 4.0f);
    });
}

void UiArt::MakeRounded(Image& image, float radius)
{
    image.SetTexture(RoundedRect());
    // The border stays 16 texels and only its scale changes: a radius of 12 gives 0.75.
    image.SetSlice({CORNER, CORNER, CORNER, CORNER}, radius / CORNER);
}

void UiArt::MakeRing(Image& image, float radius)
{
    image.SetTexture(Ring());
    image.SetSlice({CORNER, CORNER, CORNER, CORNER}, radius / CORNER);
}

} // namespace Oak
