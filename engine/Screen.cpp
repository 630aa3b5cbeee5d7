#include "engine/Screen.h"

#include <algorithm>
#include <atomic>

namespace Oak {

namespace {

// Set on the main thread; any thread may read it.
std::atomic<int> s_width{Screen::DEFAULT_WIDTH};
std::atomic<int> s_height{Screen::DEFAULT_HEIGHT};

} // namespace

int Screen::Width()
{
    return s_width;
}

int Screen::Height()
{
    return s_height;
}

Rect Screen::Bounds()
{
    return {0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())};
}

void Screen::SetSize(int width, int height)
{
    s_width = std::max(width, 1);
    s_height = std::max(height, 1);
}

} // namespace Oak
