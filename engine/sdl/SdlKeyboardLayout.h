#pragma once

#include "engine/KeyCode.h"

#include <SDL_keyboard.h>

namespace Oak {

// How the keyboard maps onto key codes. A key takes the code of what it types in the
// user's layout (so Z is 'z' on any layout), falling back to what a US layout types at
// its place. A few keys also stand in for gamepad buttons, by place, so that the default
// bindings work without a gamepad:
//   Z 0, X 1, A 2, S 3, W 4, Q 5, Return 8, Backspace 11.
// On a gamepad these are the bottom, right, left and top face buttons, the right and left
// shoulders, Start and Back (see SdlGamepadLayout).
class SdlKeyboardLayout {
public:
    static constexpr int NO_BUTTON = -1;

    // KeyCode::None for keys without a code.
    static KeyCode KeyCodeOf(const SDL_Keysym& key);
    // The gamepad button the key at this place stands in for, or NO_BUTTON.
    static int StandInButton(SDL_Scancode place);
    // The code of the key that stands in for gamepad button `button` (what it types in
    // the user's layout), or None.
    static KeyCode StandInKey(int button);

private:
    static KeyCode FromSymbol(SDL_Keycode symbol);
    static KeyCode FromPlace(SDL_Scancode place);
};

} // namespace Oak
