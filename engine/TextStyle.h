#pragma once

#include "engine/Color.h"

namespace Oak {

enum class TextAlignment { Left, Center, Right };

// How a text is drawn: its size (layout units), colour, weight and horizontal alignment
// within its rectangle.
struct TextStyle {
    int size = 24;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::Left;
    bool bold = false;
};

} // namespace Oak
