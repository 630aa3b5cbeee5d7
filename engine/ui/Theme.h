#pragma once

#include "engine/Color.h"

namespace Oak {

// Colours with a hex literal: Rgb(0x1C2029).
constexpr Color Rgb(unsigned hex, float alpha = 1.0f)
{
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, alpha};
}

// The look of every screen in one place: a dark theme with one accent colour, readable
// over a running game, in DejaVu Sans. Sizes are layout units of the 1280x720 reference.
struct Theme {
    static constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* BOLD_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Behind a screen, and the panels and cards on it (panels let a running game show a little).
    Color background = Rgb(0x101218);
    Color panel = Rgb(0x1B1F27, 0.94f);
    // A dialog or page laid over another screen's controls is solid: their text would
    // show through it.
    Color dialogPanel = Rgb(0x1B1F27);
    Color card = Rgb(0x242933);
    Color overlayShade = Rgb(0x000000, 0.55f);
    // Controls by state.
    Color control = Rgb(0x2F3542);
    Color controlHighlighted = Rgb(0x3B4354);
    Color controlPressed = Rgb(0x1E232C);
    Color controlSelected = Rgb(0x39414F);
    Color controlDisabled = Rgb(0x262A32, 0.6f);
    // The one accent: focus, switched-on toggles, fill bars, the main action.
    Color accent = Rgb(0xFFA62B);
    Color accentText = Rgb(0x1A1205);
    Color text = Rgb(0xF2F4F8);
    Color textDim = Rgb(0xA7AEBC);
    Color textDisabled = Rgb(0x6B7280);
    Color danger = Rgb(0xE5484D);
    Color focusRing = Rgb(0xFFA62B);

    int titleSize = 40;
    int headingSize = 30;
    int bodySize = 24;
    int smallSize = 18;

    float spacing = 16.0f;
    float cornerRadius = 12.0f;
    float focusRingWidth = 4.0f;
    // How far the ring stands outside the control.
    float focusRingGap = 3.0f;
    float controlHeight = 64.0f;
    float toggleSize = 36.0f;
    float scrollbarWidth = 8.0f;

    static const Theme& Current();
};

} // namespace Oak
