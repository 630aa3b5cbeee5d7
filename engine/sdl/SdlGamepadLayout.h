#pragma once

#include <SDL_gamecontroller.h>

namespace Oak {

// Which control of a gamepad is button n (key code 330 + n), the same on every gamepad
// SDL knows the layout of:
//    0 bottom face button (A on an Xbox pad)     10 right stick press
//    1 right face button (B)                     11 Back (Select)
//    2 left face button (X)                      12 Guide
//    3 top face button (Y)                       13 Misc (Share, Capture)
//    4 right shoulder                            14-17 paddles 1 to 4
//    5 left shoulder                             18 touchpad press
//    6 left trigger (pulled past half way)
//    7 right trigger
//    8 Start
//    9 left stick press
// The directional pad is not a button: it drives the axes "Axis5" and "Axis6".
class SdlGamepadLayout {
public:
    static constexpr int NO_BUTTON = -1;
    static constexpr int LEFT_TRIGGER_BUTTON = 6;
    static constexpr int RIGHT_TRIGGER_BUTTON = 7;
    // A trigger presses its button past this part of its travel and lets go below the
    // second, so that a trigger held near one point does not chatter.
    static constexpr float TRIGGER_PRESS = 0.5f;
    static constexpr float TRIGGER_RELEASE = 0.3f;

    // The button number of an SDL button, or NO_BUTTON for the directional pad.
    static int ButtonNumber(SDL_GameControllerButton button);
    // -1, 0 or 1 on each axis for one directional-pad button; 0, 0 for other buttons.
    static int PadX(SDL_GameControllerButton button);
    static int PadY(SDL_GameControllerButton button);
};

} // namespace Oak
