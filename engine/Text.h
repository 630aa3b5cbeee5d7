#pragma once

#include "engine/Graphic.h"
#include "engine/TextStyle.h"

#include <string>

namespace Oak {

// A text control: its text drawn in its object's rectangle in its style. One line is
// centred vertically; several lines, split at '\n', run down from the top.
class Text : public Graphic {
public:
    // Line spacing of a text of several lines, in multiples of its size.
    static constexpr float LINE_SPACING = 1.25f;

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    TextStyle& Style() { return m_style; }

    void Draw(Renderer& renderer, const Rect& rect) override;

private:
    std::string m_text;
    TextStyle m_style;
};

} // namespace Oak
