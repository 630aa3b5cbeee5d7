/*
 * Breaks a text into lines and draws them in a rectangle. Draw calls LayOut only when its cached
 * lines no longer match; LayOut splits at line breaks, wraps each paragraph if asked, then cuts
 * lines for the ellipsis. Widths are measured in pixels at the rounded shown size and divided by
 * the scale, so comparisons are in layout units.
 */
#include "engine/Text.h"

#include "engine/Renderer.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <cmath>

namespace Oak {

namespace {

// Measures lines in layout units at the size they are shown.
struct Measure {
    Renderer& renderer;
    int pixelSize;
    float scale;
    bool bold;

    // With size 24 and scale 1.5 the text is measured at 36 pixels; a result of 90 pixels is 60
    // units.
    float operator()(std::string_view line) const { return renderer.MeasureText(line, pixelSize, bold) / scale; }
};

// Adds the lines of one paragraph, broken at spaces to fit `width`, or inside a word
// that alone does not fit.
void Wrap(std::string_view paragraph, float width, const Measure& measure, std::vector<std::string>& lines)
{
    std::string line;
    std::size_t at = 0;
    // The test includes the end so that an empty paragraph still passes once and gives one empty
    // line.
    while (at <= paragraph.size()) {
        std::size_t space = paragraph.find(' ', at);
        std::string_view word = paragraph.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // An empty word on an empty line is taken at any width, so leading spaces vanish; spaces
        // between words stay while they fit.
        if (measure(candidate) <= width || (line.empty() && word.empty())) {
            line = std::move(candidate);
        } else {
            if (!line.empty()) {
                lines.push_back(std::move(line));
                line.clear();
            }
            // A word wider than the line goes in pieces, at least one character each.
            std::string piece;
            // A word that fits alone comes through as one piece. Where three characters fit,
            // "abcdefgh" gives the lines "abc" and "def" and leaves "gh".
            for (std::size_t i = 0; i < word.size();) {
                std::size_t start = i;
                Utf8::Next(word, i);
                std::string longer = piece + std::string(word.substr(start, i - start));
                if (!piece.empty() && measure(longer) > width) {
                    lines.push_back(std::move(piece));
                    piece = std::string(word.substr(start, i - start));
                } else {
                    piece = std::move(longer);
                }
            }
            // The last piece stays open, so the next word can still join it.
            line = std::move(piece);
        }
        if (space == std::string_view::npos) {
            break;
        }
        at = space + 1;
    }
    lines.push_back(std::move(line));
}

// Cuts whole characters off the end until the line with an ellipsis fits.
std::string WithEllipsis(std::string line, float width, const Measure& measure)
{
    // When not even one character fits, the ellipsis is returned alone, even if it is wider than
    // the line.
    while (!line.empty() && measure(line + std::string(Text::ELLIPSIS)) > width) {
        line.resize(Utf8::Previous(line, line.size()));
    }
    // Spaces left at the cut go, so that the ellipsis directly follows a word.
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line + std::string(Text::ELLIPSIS);
}

} // namespace

std::vector<std::string> Text::LayOut(Renderer& renderer, float width, float height, float scale) const
{
    // The measure divides by the scale, so zero and negative values count as 1.
    scale = scale > 0.0f ? scale : 1.0f;
    Measure measure{renderer, std::max(1, static_cast<int>(std::lround(static_cast<float>(m_style.size) * scale))), scale, m_style.bold};
    std::vector<std::string> lines;
    std::string_view text = m_text;
    while (true) {
        std::size_t end = text.find('\n');
        std::string_view paragraph = text.substr(0, end);
        if (m_wrap) {
            Wrap(paragraph, width, measure, lines);
        } else {
            lines.emplace_back(paragraph);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text = text.substr(end + 1);
    }
    // A closing line break adds no line.
    if (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    if (m_overflow != TextOverflow::Ellipsis) {
        return lines;
    }
    // At size 24 a line is 30 high: a height of 90 fits 3 lines, and a height of 20 still keeps
    // one. The small addition keeps rounding errors from losing a line that just fits.
    auto fitting = static_cast<std::size_t>(std::max(1.0f, std::floor((height + 0.01f) / LineHeight())));
    bool cut = lines.size() > fitting;
    if (cut) {
        lines.resize(fitting);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last kept line gets the ellipsis even if it fits, since lines after it were dropped;
        // other lines get it only when too wide.
        if ((cut && i + 1 == lines.size()) || measure(lines[i]) > width) {
            lines[i] = WithEllipsis(std::move(lines[i]), width, measure);
        }
    }
    return lines;
}

void Text::Draw(Renderer& renderer, const Rect& rect, const DrawState& state)
{
    if (m_text.empty()) {
        return;
    }
    TextStyle style = m_style;
    // Fades a copy, so the text's own style keeps its alpha from one draw to the next.
    style.color.a *= state.alpha;
    float scale = state.transform.Scale();
    // Laid out again only when something it depends on changed.
    if (m_text != m_laidOutText || rect.width != m_laidOutSize.x || rect.height != m_laidOutSize.y || scale != m_laidOutScale
        || m_style.size != m_laidOutStyle.size || m_style.bold != m_laidOutStyle.bold) {
        // SetWrap and SetOverflow force this by storing a size of -1. Colour and alignment are not
        // compared, as they do not affect the line breaks.
        m_lines = LayOut(renderer, rect.width, rect.height, scale);
        m_laidOutText = m_text;
        m_laidOutSize = rect.Size();
        m_laidOutScale = scale;
        m_laidOutStyle = m_style;
    }
    float lineHeight = LineHeight();
    if (m_lines.size() == 1 && m_vertical == TextVerticalAlignment::Middle) {
        renderer.DrawText(m_lines.front(), rect, style, state.transform);
        return;
    }
    // For two lines of 30 in a rectangle 100 high at y 0, the block is 60 and its top lies at 100
    // for Top, 60 for Bottom and 80 for Middle.
    float block = lineHeight * static_cast<float>(m_lines.size());
    // y runs up the screen.
    float top = m_vertical == TextVerticalAlignment::Top      ? rect.y + rect.height
                : m_vertical == TextVerticalAlignment::Bottom ? rect.y + block
                                                              : rect.y + (rect.height + block) * 0.5f;
    Rect line = {rect.x, top - lineHeight, rect.width, lineHeight};
    for (const std::string& text : m_lines) {
        // An empty line draws nothing but still takes its height.
        if (!text.empty()) {
            renderer.DrawText(text, line, style, state.transform);
        }
        line.y -= lineHeight;
    }
}

} // namespace Oak
