#pragma once

#include "engine/Color.h"

namespace Oak {

enum class TextAlignment { Left, Center, Right };

// How a text is drawn: its size in pixels, colour and horizontal alignment within its
// rectangle (vertically it is centred).
struct TextStyle {
    int size = 24;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::Left;
};

} // namespace Oak
