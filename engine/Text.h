#pragma once

#include "engine/Graphic.h"
#include "engine/TextStyle.h"
#include "engine/Vector2.h"

#include <string>
#include <string_view>
#include <vector>

namespace Oak {

enum class TextVerticalAlignment { Top, Middle, Bottom };
// What a text too long for its rectangle does: run over it, or end in an ellipsis.
enum class TextOverflow { Overflow, Ellipsis };

// A text control: its text drawn in its object's rectangle in its style. Lines split at
// '\n' and, when wrapping, at spaces (or inside a word longer than the rectangle); the
// block of lines sits at the top, middle or bottom. With the ellipsis overflow, the last
// line that fits ends in "…" when more does not.
class Text : public Graphic {
public:
    // Line spacing of a text of several lines, in multiples of its size.
    static constexpr float LINE_SPACING = 1.25f;
    static constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    TextStyle& Style() { return m_style; }
    const TextStyle& Style() const { return m_style; }
    void SetWrap(bool wrap) { m_wrap = wrap; m_laidOutSize = {-1.0f, -1.0f}; }
    void SetOverflow(TextOverflow overflow) { m_overflow = overflow; m_laidOutSize = {-1.0f, -1.0f}; }
    void SetVerticalAlignment(TextVerticalAlignment alignment) { m_vertical = alignment; }

    using Graphic::Draw;
    void Draw(Renderer& renderer, const Rect& rect, const DrawState& state) override;

    // The lines the text is drawn as in a rectangle `width` wide and `height` high (layout
    // units), measured by `renderer` at the size shown with `scale` layout units to a pixel.
    std::vector<std::string> LayOut(Renderer& renderer, float width, float height, float scale) const;

private:
    float LineHeight() const { return static_cast<float>(m_style.size) * LINE_SPACING; }

    std::string m_text;
    TextStyle m_style;
    // The last layout, kept while the text, rectangle, scale and size stay the same.
    std::vector<std::string> m_lines;
    std::string m_laidOutText;
    Vector2 m_laidOutSize{-1.0f, -1.0f};
    float m_laidOutScale = 0.0f;
    TextStyle m_laidOutStyle;
    bool m_wrap = false;
    TextOverflow m_overflow = TextOverflow::Overflow;
    TextVerticalAlignment m_vertical = TextVerticalAlignment::Middle;
};

} // namespace Oak
