/*
 * Draws a text in one call when it has no newline, else line by line downwards from the
 * rectangle's top edge.
 */
#include "engine/Text.h"

#include "engine/Renderer.h"

#include <string_view>

namespace Oak {

void Text::Draw(Renderer& renderer, const Rect& rect)
{
    std::string_view text = m_text;
    if (text.find('\n') == std::string_view::npos) {
        if (!text.empty()) {
            renderer.DrawText(text, rect, m_style);
        }
        return;
    }
    // y runs up the screen.
    float lineHeight = static_cast<float>(m_style.size) * LINE_SPACING;
    // At size 24 a line is 30 high, so in a rectangle with y 0 and height 100 the first line sits
    // at y 70 and the second at 40.
    Rect line = {rect.x, rect.y + rect.height - lineHeight, rect.width, lineHeight};
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        renderer.DrawText(text.substr(0, end), line, m_style);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line.y -= lineHeight;
    }
}

} // namespace Oak
