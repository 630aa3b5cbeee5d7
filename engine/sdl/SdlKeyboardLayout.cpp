/*
 * Turns SDL keys into key codes in two steps: the symbol the user's layout produces is tried
 * first, and the physical place is consulted only when the symbol yields None. The constant tables
 * are searched from the first entry to the last, and nothing is stored between calls, though
 * StandInKey asks SDL for its present keymap. STAND_INS is read both ways, from place to button
 * and from button back to place.
 */
#include "engine/sdl/SdlKeyboardLayout.h"

#include "engine/sdl/TableLookup.h"

#include <utility>

namespace Oak {

namespace {

// Keys whose SDL symbol is not their ASCII code.
constexpr std::pair<SDL_Keycode, KeyCode> SPECIAL_KEYS[] = {
    {SDLK_KP_0, KeyCode::Keypad0}, {SDLK_KP_1, KeyCode::Keypad1}, {SDLK_KP_2, KeyCode::Keypad2},
    {SDLK_KP_3, KeyCode::Keypad3}, {SDLK_KP_4, KeyCode::Keypad4}, {SDLK_KP_5, KeyCode::Keypad5},
    {SDLK_KP_6, KeyCode::Keypad6}, {SDLK_KP_7, KeyCode::Keypad7}, {SDLK_KP_8, KeyCode::Keypad8},
    {SDLK_KP_9, KeyCode::Keypad9}, {SDLK_KP_PERIOD, KeyCode::KeypadPeriod}, {SDLK_KP_DIVIDE, KeyCode::KeypadDivide},
    {SDLK_KP_MULTIPLY, KeyCode::KeypadMultiply}, {SDLK_KP_MINUS, KeyCode::KeypadMinus},
    {SDLK_KP_PLUS, KeyCode::KeypadPlus}, {SDLK_KP_ENTER, KeyCode::KeypadEnter}, {SDLK_KP_EQUALS, KeyCode::KeypadEquals},
    {SDLK_UP, KeyCode::UpArrow}, {SDLK_DOWN, KeyCode::DownArrow}, {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_INSERT, KeyCode::Insert}, {SDLK_HOME, KeyCode::Home}, {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp}, {SDLK_PAGEDOWN, KeyCode::PageDown}, {SDLK_F1, KeyCode::F1}, {SDLK_F2, KeyCode::F2},
    {SDLK_F3, KeyCode::F3}, {SDLK_F4, KeyCode::F4}, {SDLK_F5, KeyCode::F5}, {SDLK_F6, KeyCode::F6}, {SDLK_F7, KeyCode::F7},
    {SDLK_F8, KeyCode::F8}, {SDLK_F9, KeyCode::F9}, {SDLK_F10, KeyCode::F10}, {SDLK_F11, KeyCode::F11},
    {SDLK_F12, KeyCode::F12}, {SDLK_F13, KeyCode::F13}, {SDLK_F14, KeyCode::F14}, {SDLK_F15, KeyCode::F15},
    {SDLK_NUMLOCKCLEAR, KeyCode::Numlock}, {SDLK_CAPSLOCK, KeyCode::CapsLock}, {SDLK_SCROLLLOCK, KeyCode::ScrollLock},
    {SDLK_RSHIFT, KeyCode::RightShift}, {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LCTRL, KeyCode::LeftControl}, {SDLK_RALT, KeyCode::RightAlt}, {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_RGUI, KeyCode::RightMeta}, {SDLK_LGUI, KeyCode::LeftMeta}, {SDLK_MODE, KeyCode::AltGr},
    {SDLK_HELP, KeyCode::Help}, {SDLK_PRINTSCREEN, KeyCode::Print}, {SDLK_SYSREQ, KeyCode::SysReq},
    {SDLK_MENU, KeyCode::Menu}, {SDLK_APPLICATION, KeyCode::Menu}, {SDLK_PAUSE, KeyCode::Pause},
    {SDLK_CLEAR, KeyCode::Clear},
    // Android's back key leaves a screen, as Escape does on a desktop.
    {SDLK_AC_BACK, KeyCode::Escape},
};

// What a US layout types at the places of the letter, digit and punctuation keys (and of
// two stand-ins, for when SDL has no keymap).
constexpr std::pair<SDL_Scancode, KeyCode> US_PUNCTUATION[] = {
    {SDL_SCANCODE_RETURN, KeyCode::Return}, {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
    {SDL_SCANCODE_MINUS, KeyCode::Minus}, {SDL_SCANCODE_EQUALS, KeyCode::Equals},
    {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket}, {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket},
    {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash}, {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote}, {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
    {SDL_SCANCODE_COMMA, KeyCode::Comma}, {SDL_SCANCODE_PERIOD, KeyCode::Period}, {SDL_SCANCODE_SLASH, KeyCode::Slash},
};

// Each button number appears once, so the reverse search in StandInKey has a single answer; a
// second key for the same button would work in StandInButton but StandInKey would not return it.
constexpr std::pair<SDL_Scancode, int> STAND_INS[] = {
    {SDL_SCANCODE_Z, 0}, {SDL_SCANCODE_X, 1}, {SDL_SCANCODE_A, 2}, {SDL_SCANCODE_S, 3},
    {SDL_SCANCODE_W, 4}, {SDL_SCANCODE_Q, 5}, {SDL_SCANCODE_RETURN, 8}, {SDL_SCANCODE_BACKSPACE, 11},
};

} // namespace

KeyCode SdlKeyboardLayout::KeyCodeOf(const SDL_Keysym& key)
{
    KeyCode code = FromSymbol(key.sym);
    // On a French layout the key that types é has symbol 233, which SPECIAL_KEYS does not list, so
    // its place, SDL_SCANCODE_2, decides and gives Alpha2.
    return code != KeyCode::None ? code : FromPlace(key.scancode);
}

int SdlKeyboardLayout::StandInButton(SDL_Scancode place)
{
    return TableLookup(STAND_INS, place, NO_BUTTON);
}

KeyCode SdlKeyboardLayout::StandInKey(int button)
{
    for (const auto& [place, standsFor] : STAND_INS) {
        if (standsFor == button) {
            // Builds the key SDL would report for that place, so the answer goes through the same
            // mapping as real input: for button 0 on a German layout, the place SDL_SCANCODE_Z
            // types y, and the result is the code of y.
            SDL_Keysym key{};
            key.scancode = place;
            key.sym = SDL_GetKeyFromScancode(place);
            return KeyCodeOf(key);
        }
    }
    return KeyCode::None;
}

KeyCode SdlKeyboardLayout::FromSymbol(SDL_Keycode symbol)
{
    // SDL gives printable keys their (lower-case) character, as the key codes do.
    if (symbol > 0 && symbol < 128) {
        // A character without a key code gives None rather than an undefined enum value, which
        // lets KeyCodeOf fall back on the place.
        return KeyCodes::IsDefined(symbol) ? static_cast<KeyCode>(symbol) : KeyCode::None;
    }
    return TableLookup(SPECIAL_KEYS, symbol, KeyCode::None);
}

KeyCode SdlKeyboardLayout::FromPlace(SDL_Scancode place)
{
    if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) {
        // Letters run in the same order in both enums, so SDL_SCANCODE_C, two past A, becomes the
        // code two past KeyCode::A.
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (place - SDL_SCANCODE_A));
    }
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (place - SDL_SCANCODE_1));
    }
    // SDL numbers the 0 key after 9, while the character 0 comes before 1, so the offset used
    // above would give a wrong code.
    if (place == SDL_SCANCODE_0) {
        return KeyCode::Alpha0;
    }
    return TableLookup(US_PUNCTUATION, place, KeyCode::None);
}

} // namespace Oak
