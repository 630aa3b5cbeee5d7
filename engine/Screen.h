#pragma once

#include "engine/Rect.h"

namespace Oak {

// The size of the screen (the window's drawing area) in pixels. The backend sets it;
// without a display it keeps the default, a landscape phone-sized screen.
class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;

    static int Width();
    static int Height();
    // The whole screen, lower left at the origin.
    static Rect Bounds();

    // Sizes below one pixel are taken as one.
    static void SetSize(int width, int height);

private:
    friend class Engine;

    static void ResetSize() { SetSize(DEFAULT_WIDTH, DEFAULT_HEIGHT); }
};

} // namespace Oak
