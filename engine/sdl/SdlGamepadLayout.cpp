/*
 * Stateless lookups that turn one SDL controller button into a button number or a step on the
 * directional-pad axes. No button gives both: the directional-pad buttons are not in the table,
 * and PadX and PadY give 0 for the rest.
 */
#include "engine/sdl/SdlGamepadLayout.h"

#include "engine/sdl/TableLookup.h"

#include <utility>

namespace Oak {

namespace {

// Numbers 6 and 7 are not here because SDL reports the triggers as axes, not buttons.
constexpr std::pair<SDL_GameControllerButton, int> BUTTON_NUMBERS[] = {
    {SDL_CONTROLLER_BUTTON_A, 0}, {SDL_CONTROLLER_BUTTON_B, 1}, {SDL_CONTROLLER_BUTTON_X, 2},
    {SDL_CONTROLLER_BUTTON_Y, 3}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 4}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 5},
    {SDL_CONTROLLER_BUTTON_START, 8}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, 9}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 10},
    {SDL_CONTROLLER_BUTTON_BACK, 11}, {SDL_CONTROLLER_BUTTON_GUIDE, 12}, {SDL_CONTROLLER_BUTTON_MISC1, 13},
    {SDL_CONTROLLER_BUTTON_PADDLE1, 14}, {SDL_CONTROLLER_BUTTON_PADDLE2, 15}, {SDL_CONTROLLER_BUTTON_PADDLE3, 16},
    {SDL_CONTROLLER_BUTTON_PADDLE4, 17}, {SDL_CONTROLLER_BUTTON_TOUCHPAD, 18},
};

} // namespace

int SdlGamepadLayout::ButtonNumber(SDL_GameControllerButton button)
{
    return TableLookup(BUTTON_NUMBERS, button, NO_BUTTON);
}

int SdlGamepadLayout::PadX(SDL_GameControllerButton button)
{
    return button == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? -1 : button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 1 : 0;
}

// Up is negative, as on SDL's stick axes, where y grows downward.
int SdlGamepadLayout::PadY(SDL_GameControllerButton button)
{
    return button == SDL_CONTROLLER_BUTTON_DPAD_UP ? -1 : button == SDL_CONTROLLER_BUTTON_DPAD_DOWN ? 1 : 0;
}

} // namespace Oak
