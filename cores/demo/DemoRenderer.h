#pragma once

// Draws the demo game into the core's frame: 320x224 pixels in XRGB8888 or RGB565. In
// the vertical mode the field is 224 wide and 320 high, drawn turned a quarter so that
// the frame, turned back by the display (rotation 1), shows it upright.
#include "cores/demo/DemoGame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Demo {

class DemoRenderer {
public:
    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 224;

    DemoRenderer(bool vertical, bool rgb565);

    int FieldWidth() const { return m_vertical ? HEIGHT : WIDTH; }
    int FieldHeight() const { return m_vertical ? WIDTH : HEIGHT; }
    std::size_t Pitch() const { return static_cast<std::size_t>(WIDTH) * (m_rgb565 ? 2 : 4); }

    // The frame's bytes, valid until the next Draw.
    std::span<const std::uint8_t> Draw(const DemoGame& game);

private:
    void Fill(int x, int y, int width, int height, std::uint32_t color);
    void DrawBackground(std::uint32_t seed);
    void DrawScores(const DemoGame& game);
    void DrawDigit(int x, int y, int digit, std::uint32_t color);
    void Encode();

    bool m_vertical;
    bool m_rgb565;
    // The field in 0xRRGGBB, row by row, before turning and encoding.
    std::vector<std::uint32_t> m_canvas;
    std::vector<std::uint8_t> m_frame;
};

} // namespace Demo
