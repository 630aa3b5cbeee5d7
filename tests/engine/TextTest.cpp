/*
 * Checks how a text is split into lines and which rectangle is passed to the renderer for each of
 * them.
 */
#include "engine/Text.h"
#include "engine/headless/HeadlessRenderer.h"

#include <gtest/gtest.h>

using Oak::HeadlessRenderer;

TEST(Text, OneLineFillsTheRectangleAndSeveralRunDownFromItsTop)
{
    Oak::Text text;
    text.Style().size = 20;
    HeadlessRenderer renderer;
    text.SetText("FR: 60fps");
    text.Draw(renderer, {10, 20, 300, 100});
    text.SetText("FR: 60fps\nUP: 1.00s\n");
    text.SetVerticalAlignment(Oak::TextVerticalAlignment::Top);
    text.Draw(renderer, {10, 20, 300, 100});
    text.SetText("");
    text.Draw(renderer, {10, 20, 300, 100});

    const auto& drawn = renderer.Texts();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "FR: 60fps");
    EXPECT_FLOAT_EQ(drawn[0].rect.height, 100);
    EXPECT_EQ(drawn[1].text, "FR: 60fps");
    // The top edge is at 20 + 100 = 120 and a line of size 20 is 25 high, so the lines start at 95
    // and 70. The newline at the end adds no third line.
    EXPECT_FLOAT_EQ(drawn[1].rect.y, 95) << "y runs up";
    EXPECT_FLOAT_EQ(drawn[1].rect.height, 25);
    EXPECT_EQ(drawn[2].text, "UP: 1.00s");
    EXPECT_FLOAT_EQ(drawn[2].rect.y, 70);
    EXPECT_EQ(drawn[2].style.size, 20);
}
