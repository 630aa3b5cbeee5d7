#pragma once

namespace Oak {

// The device screen: the size in pixels of what the program draws on (the window's
// drawable area; a fixed size when headless).
class Screen {
public:
    static constexpr int HEADLESS_WIDTH = 1920;
    static constexpr int HEADLESS_HEIGHT = 1080;

    static int Width() { return s_width; }
    static int Height() { return s_height; }
    // Set by the backend when the window opens or changes size.
    static void SetSize(int width, int height)
    {
        s_width = width;
        s_height = height;
    }

private:
    static inline int s_width = HEADLESS_WIDTH;
    static inline int s_height = HEADLESS_HEIGHT;
};

} // namespace Oak
