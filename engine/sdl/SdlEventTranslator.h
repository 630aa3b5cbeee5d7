#pragma once

#include "engine/PlatformEvent.h"
#include "engine/Vector2.h"
#include "engine/sdl/AxisMixer.h"
#include "engine/sdl/KeySources.h"

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Oak {

// Turns SDL's events into the engine's platform events, for the SDL backend to call on
// every event it polls:
// - keys as their key codes, with a few keys also standing in for gamepad buttons
//   (SdlKeyboardLayout), and the arrow keys driving "Axis5", "Axis6" and "Horizontal";
// - gamepads through SDL's GameController API, plugged in and out at any time: button n
//   as key code 330 + n (SdlGamepadLayout), the left stick as "Axis1" and "Axis2", the
//   directional pad as "Axis5" and "Axis6", both also driving "Horizontal";
// - touches as pointers, and the mouse as one more pointer while its left button is down
//   (its buttons are also key codes Mouse0 to Mouse6).
// Gamepads need SDL's game controller subsystem, and the translator, which keeps them open,
// must go before SDL_Quit; the rest needs no SDL subsystem at all.
class SdlEventTranslator {
public:
    // The mouse's pointer id; touches take ids from 0 up.
    static constexpr int MOUSE_POINTER_ID = -1;

    SdlEventTranslator() = default;
    SdlEventTranslator(const SdlEventTranslator&) = delete;
    SdlEventTranslator& operator=(const SdlEventTranslator&) = delete;

    // Appends what the SDL event means to the engine, if anything.
    void Translate(const SDL_Event& event, std::vector<PlatformEvent>& events);

    // The window's size in SDL's window units, which on high-density displays are not
    // the screen's pixels. Until it is set, the two are taken to be the same.
    void SetWindowSize(int width, int height);

    int GamepadCount() const { return static_cast<int>(m_gamepads.size()); }

private:
    static constexpr int KEYBOARD = -1;
    static constexpr int MOUSE = -2;

    struct CloseController {
        void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
    };

    struct Gamepad {
        std::unique_ptr<SDL_GameController, CloseController> controller;
        // Directional-pad buttons held, one bit per SDL button.
        unsigned padButtons = 0;
        float stickX = 0.0f;
        bool triggerHeld[2] = {false, false};
    };

    void TranslateWindow(const SDL_WindowEvent& window, std::vector<PlatformEvent>& events);
    void TranslateKey(const SDL_KeyboardEvent& key, std::vector<PlatformEvent>& events);
    void UpdateArrowAxes(std::vector<PlatformEvent>& events);
    void TranslateMouseButton(const SDL_MouseButtonEvent& button, std::vector<PlatformEvent>& events);
    void TranslateMouseMotion(const SDL_MouseMotionEvent& motion, std::vector<PlatformEvent>& events);
    void TranslateFinger(const SDL_TouchFingerEvent& finger, std::vector<PlatformEvent>& events);
    void AddGamepad(int deviceIndex);
    void RemoveGamepad(SDL_JoystickID id, std::vector<PlatformEvent>& events);
    void TranslateGamepadButton(const SDL_ControllerButtonEvent& button, std::vector<PlatformEvent>& events);
    void TranslateGamepadAxis(const SDL_ControllerAxisEvent& axis, std::vector<PlatformEvent>& events);
    void TranslateTrigger(SDL_JoystickID id, Gamepad& gamepad, int trigger, float value, std::vector<PlatformEvent>& events);
    void UpdatePadAxes(SDL_JoystickID id, const Gamepad& gamepad, std::vector<PlatformEvent>& events);

    // From window units, y down, to screen pixels, y up.
    Vector2 ToScreen(float x, float y) const;

    KeySources m_keys;
    AxisMixer m_axes;
    std::map<SDL_JoystickID, Gamepad> m_gamepads;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> m_fingers;
    int m_nextTouchId = 0;
    bool m_mouseDown = false;
    std::optional<std::pair<int, int>> m_windowSize;
};

} // namespace Oak
