/*
 * Turns each SDL event into zero or more platform events, appended to the caller's list in the
 * order they arise. Keys, mouse buttons and gamepad buttons go through m_keys, and axis values
 * through m_axes, each tagged with the device they came from, so that one device's release or
 * removal can be told from another's. Touches and the left mouse button become pointers with ids
 * of their own. Some state is carried between events, such as held pad directions, stick position
 * and live fingers, because SDL reports changes while the axes and pointers need the whole
 * picture.
 */
#include "engine/sdl/SdlEventTranslator.h"

#include "engine/InputAxis.h"
#include "engine/KeyCode.h"
#include "engine/OakUtils.h"
#include "engine/Screen.h"
#include "engine/sdl/SdlGamepadLayout.h"
#include "engine/sdl/SdlKeyboardLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace Oak {

namespace {

using Type = PlatformEvent::Type;

float AxisValue(Sint16 raw)
{
    // The negative side reaches one step further: -32768 / 32767 is just below -1 and is clamped,
    // while 32767 gives exactly 1.
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// SDL numbers the mouse buttons left 1, middle 2, right 3, then the side buttons from 4;
// the key codes go left, right, middle, then the side buttons up to Mouse6.
KeyCode MouseButtonCode(Uint8 button)
{
    constexpr Uint8 LAST_SIDE_BUTTON = 7;
    switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    default:
        // Counts on the mouse key codes being consecutive: button 4 becomes Mouse0 + 3 and button
        // 7 becomes Mouse0 + 6. Button 8 and above give None, which the caller does not press.
        return button <= LAST_SIDE_BUTTON ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button - 1) : KeyCode::None;
    }
}

bool IsArrow(KeyCode code)
{
    return code == KeyCode::UpArrow || code == KeyCode::DownArrow || code == KeyCode::LeftArrow || code == KeyCode::RightArrow;
}

} // namespace

void SdlEventTranslator::Translate(const SDL_Event& event, std::vector<PlatformEvent>& events)
{
    switch (event.type) {
    case SDL_QUIT: events.push_back(PlatformEvent::Quit()); break;
    case SDL_WINDOWEVENT: TranslateWindow(event.window, events); break;
    // Android's background; on a desktop the window's own events below say it.
    case SDL_APP_DIDENTERBACKGROUND: events.push_back(PlatformEvent::Focus(false)); break;
    case SDL_APP_DIDENTERFOREGROUND: events.push_back(PlatformEvent::Focus(true)); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key, events); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouseButton(event.button, events); break;
    case SDL_MOUSEMOTION: TranslateMouseMotion(event.motion, events); break;
    case SDL_MOUSEWHEEL:
        // Wheel events that SDL makes from touches are dropped, as their fingers are reported
        // separately.
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
            float lines = static_cast<float>(event.wheel.y);
            // With a flipped direction SDL has already reversed the sign, so negating it restores
            // the usual one.
            events.push_back(PlatformEvent::Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -lines : lines));
        }
        break;
    case SDL_TEXTINPUT: events.push_back(PlatformEvent::TextInput(event.text.text)); break;
    case SDL_TEXTEDITING: events.push_back(PlatformEvent::TextComposition(event.edit.text, event.edit.start)); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: TranslateFinger(event.tfinger, events); break;
    // Mind the two meanings of "which": a device index when a gamepad is added, but an instance id
    // when it is removed. Only the instance id is a key of m_gamepads.
    case SDL_CONTROLLERDEVICEADDED: AddGamepad(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: RemoveGamepad(event.cdevice.which, events); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: TranslateGamepadButton(event.cbutton, events); break;
    case SDL_CONTROLLERAXISMOTION: TranslateGamepadAxis(event.caxis, events); break;
    default: break;
    }
}

void SdlEventTranslator::TranslateWindow(const SDL_WindowEvent& window, std::vector<PlatformEvent>& events)
{
    // The program goes to the background when its window is minimised or hidden, not when
    // another window takes the keyboard: clicking elsewhere on a desktop pauses nothing.
    switch (window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: events.push_back(PlatformEvent::Focus(false)); break;
    // A minimised window can come back maximised, so that counts as a return too. Maximising a
    // window already in view therefore also reports focus, and the receiver may be told twice.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: events.push_back(PlatformEvent::Focus(true)); break;
    default: break;
    }
}

void SdlEventTranslator::SetWindowSize(int width, int height)
{
    // ToScreen divides by these, so a window reported as 0 by 0 is stored as 1 by 1.
    m_windowSize.emplace(std::max(width, 1), std::max(height, 1));
}

void SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, std::vector<PlatformEvent>& events)
{
    // The key is already held, so a long press stays one press.
    if (key.repeat) {
        return;
    }
    // The source is the physical key, not the code it produces. A key that goes down under one
    // layout or modifier and comes up under another is still the same source.
    KeySources::Source source{KEYBOARD, key.keysym.scancode};
    KeyCode code = SdlKeyboardLayout::KeyCodeOf(key.keysym);
    if (key.type == SDL_KEYUP) {
        // One release answers up to two presses: the key's own code and the gamepad button it
        // stands in for were both pressed under this source.
        m_keys.Release(source, events);
    } else {
        if (code != KeyCode::None) {
            m_keys.Press(static_cast<int>(code), source, events);
        }
        // Tried even when the key has no key code of its own, since the two lookups are
        // independent.
        if (int button = SdlKeyboardLayout::StandInButton(key.keysym.scancode); button != SdlKeyboardLayout::NO_BUTTON) {
            m_keys.Press(static_cast<int>(KeyCodes::JoystickButton(button)), source, events);
        }
    }
    // Must follow the press or release above, because the axes are worked out from what m_keys now
    // holds.
    if (IsArrow(code)) {
        UpdateArrowAxes(events);
    }
}

// Rebuilds the axes from the arrows held rather than from the event. Right and left together give
// 0, and letting go of right while left is still down gives -1. Only the keyboard's own holds are
// asked for, so a gamepad does not leak into the keyboard's share of an axis.
void SdlEventTranslator::UpdateArrowAxes(std::vector<PlatformEvent>& events)
{
    auto held = [this](KeyCode code) { return m_keys.IsHeldByDevice(static_cast<int>(code), KEYBOARD) ? 1.0f : 0.0f; };
    float x = held(KeyCode::RightArrow) - held(KeyCode::LeftArrow);
    // Down is the positive direction on this axis.
    float y = held(KeyCode::DownArrow) - held(KeyCode::UpArrow);
    m_axes.Set(InputAxis::AXIS5, KEYBOARD, x, events);
    m_axes.Set(InputAxis::AXIS6, KEYBOARD, y, events);
    m_axes.Set(InputAxis::HORIZONTAL, KEYBOARD, x, events);
}

void SdlEventTranslator::TranslateMouseButton(const SDL_MouseButtonEvent& button, std::vector<PlatformEvent>& events)
{
    // SDL's copies of touches as mouse events: the touches themselves come as fingers.
    if (button.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    KeySources::Source source{MOUSE, button.button};
    if (!down) {
        m_keys.Release(source, events);
    } else if (KeyCode code = MouseButtonCode(button.button); code != KeyCode::None) {
        // Any known button is reported as a key code; only the left one goes on to act as a
        // pointer below.
        m_keys.Press(static_cast<int>(code), source, events);
    }
    // Acts only on a change, so pointer downs and ups strictly alternate even if SDL repeats one.
    // The position is sent as a hover first, so the receiver knows where the mouse is before the
    // press or lift arrives.
    if (button.button == SDL_BUTTON_LEFT && down != m_mouseDown) {
        m_mouseDown = down;
        Vector2 at = ToScreen(static_cast<float>(button.x), static_cast<float>(button.y));
        events.push_back(PlatformEvent::Hover(at.x, at.y));
        events.push_back(PlatformEvent::Pointer(down ? Type::PointerDown : Type::PointerUp, MOUSE_POINTER_ID, at.x, at.y));
    }
}

void SdlEventTranslator::TranslateMouseMotion(const SDL_MouseMotionEvent& motion, std::vector<PlatformEvent>& events)
{
    if (motion.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    Vector2 at = ToScreen(static_cast<float>(motion.x), static_cast<float>(motion.y));
    events.push_back(PlatformEvent::Hover(at.x, at.y));
    // A drag needs both: the hover for the mouse's position and a move for the pointer that is
    // down.
    if (m_mouseDown) {
        events.push_back(PlatformEvent::Pointer(Type::PointerMove, MOUSE_POINTER_ID, at.x, at.y));
    }
}

void SdlEventTranslator::TranslateFinger(const SDL_TouchFingerEvent& finger, std::vector<PlatformEvent>& events)
{
    // SDL's copies of mouse events as touches: the mouse is a pointer of its own.
    if (finger.touchId == SDL_MOUSE_TOUCHID) {
        return;
    }
    // Finger ids are told apart per touch device, so two devices may use the same finger id at
    // once.
    auto key = std::make_pair(finger.touchId, finger.fingerId);
    auto known = m_fingers.find(key);
    // Touch coordinates run from 0 to 1 over the window, y down.
    Vector2 at{finger.x * static_cast<float>(Screen::Width()), (1.0f - finger.y) * static_cast<float>(Screen::Height())};
    if (finger.type == SDL_FINGERDOWN) {
        // A second landing of a finger already down is ignored; it keeps the id it has.
        if (known != m_fingers.end()) {
            return;
        }
        // Ids are not reused at once, so a finger that lands as another lifts in the same
        // frame is not taken for it.
        int id = m_nextTouchId;
        // Wraps to 0 instead of overflowing, so touch ids stay non-negative and cannot meet the
        // mouse's -1.
        m_nextTouchId = m_nextTouchId == INT_MAX ? 0 : m_nextTouchId + 1;
        m_fingers.emplace(key, id);
        events.push_back(PlatformEvent::Pointer(Type::PointerDown, id, at.x, at.y));
        return;
    }
    // A move or lift without a landing seen here has no id to report under.
    if (known == m_fingers.end()) {
        return;
    }
    events.push_back(PlatformEvent::Pointer(finger.type == SDL_FINGERUP ? Type::PointerUp : Type::PointerMove, known->second, at.x, at.y));
    // Erased only after the event above has used the id; the same finger landing again gets a new
    // one.
    if (finger.type == SDL_FINGERUP) {
        m_fingers.erase(known);
    }
}

void SdlEventTranslator::AddGamepad(int deviceIndex)
{
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        OakUtils::LogWarning(std::string("Cannot open a gamepad: ") + SDL_GetError());
        return;
    }
    // Later events name the gamepad by this instance id, while the device index can shift as
    // gamepads come and go.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (m_gamepads.contains(id)) {
        // Already open: give back the extra reference this open took.
        SDL_GameControllerClose(controller);
        return;
    }
    // From here the map entry owns the controller and closes it when erased or when the translator
    // is destroyed.
    m_gamepads[id].controller.reset(controller);
    // SDL may know no name and return null.
    const char* name = SDL_GameControllerName(controller);
    OakUtils::Log(std::string("Gamepad connected: ") + (name ? name : "unnamed"));
}

void SdlEventTranslator::RemoveGamepad(SDL_JoystickID id, std::vector<PlatformEvent>& events)
{
    auto found = m_gamepads.find(id);
    if (found == m_gamepads.end()) {
        return;
    }
    // Whatever it held lets go, so that nothing stays pressed after it is gone.
    m_keys.ReleaseDevice(id, events);
    m_axes.RemoveDevice(id, events);
    m_gamepads.erase(found);
    OakUtils::Log("Gamepad disconnected");
}

// A button with a number is pressed or released as a key code. One without a number is only
// remembered as a bit, from which UpdatePadAxes works out the directions.
void SdlEventTranslator::TranslateGamepadButton(const SDL_ControllerButtonEvent& button, std::vector<PlatformEvent>& events)
{
    auto found = m_gamepads.find(button.which);
    if (found == m_gamepads.end()) {
        return;
    }
    auto sdlButton = static_cast<SDL_GameControllerButton>(button.button);
    bool down = button.state == SDL_PRESSED;
    if (int number = SdlGamepadLayout::ButtonNumber(sdlButton); number != SdlGamepadLayout::NO_BUTTON) {
        // The gamepad's id is part of the source, so the same button held on two gamepads counts
        // as two holds.
        KeySources::Source source{button.which, button.button};
        if (down) {
            m_keys.Press(static_cast<int>(KeyCodes::JoystickButton(number)), source, events);
        } else {
            m_keys.Release(source, events);
        }
        return;
    }
    // SDL's pad-up button, 11, becomes bit 2048. Other buttons without a number set bits too, but
    // UpdatePadAxes looks at the four directions alone, so they move no axis.
    unsigned bit = 1u << button.button;
    found->second.padButtons = down ? found->second.padButtons | bit : found->second.padButtons & ~bit;
    UpdatePadAxes(button.which, found->second, events);
}

void SdlEventTranslator::TranslateGamepadAxis(const SDL_ControllerAxisEvent& axis, std::vector<PlatformEvent>& events)
{
    auto found = m_gamepads.find(axis.which);
    if (found == m_gamepads.end()) {
        return;
    }
    Gamepad& gamepad = found->second;
    float value = AxisValue(axis.value);
    switch (axis.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        // Remembered because "Horizontal" is shared with the directional pad and is worked out
        // again when either changes. The vertical stick feeds a single axis and needs no memory.
        gamepad.stickX = value;
        m_axes.Set(InputAxis::AXIS1, axis.which, value, events);
        UpdatePadAxes(axis.which, gamepad, events);
        break;
    case SDL_CONTROLLER_AXIS_LEFTY: m_axes.Set(InputAxis::AXIS2, axis.which, value, events); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: TranslateTrigger(axis.which, gamepad, 0, value, events); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: TranslateTrigger(axis.which, gamepad, 1, value, events); break;
    // Axes not named above, such as those of the right stick, are ignored.
    default: break;
    }
}

// Makes a button out of an analogue value with two thresholds, one to press and one to release.
// Between them the trigger keeps its state, so a finger resting near one threshold does not cause
// a burst of presses, and the many axis events of a single pull give one press.
void SdlEventTranslator::TranslateTrigger(SDL_JoystickID id, Gamepad& gamepad, int trigger, float value, std::vector<PlatformEvent>& events)
{
    // The triggers are axes to SDL: give them controls of their own past its buttons.
    KeySources::Source source{id, SDL_CONTROLLER_BUTTON_MAX + trigger};
    bool& held = gamepad.triggerHeld[trigger];
    if (!held && value > SdlGamepadLayout::TRIGGER_PRESS) {
        held = true;
        int button = trigger == 0 ? SdlGamepadLayout::LEFT_TRIGGER_BUTTON : SdlGamepadLayout::RIGHT_TRIGGER_BUTTON;
        m_keys.Press(static_cast<int>(KeyCodes::JoystickButton(button)), source, events);
    } else if (held && value < SdlGamepadLayout::TRIGGER_RELEASE) {
        held = false;
        m_keys.Release(source, events);
    }
}

void SdlEventTranslator::UpdatePadAxes(SDL_JoystickID id, const Gamepad& gamepad, std::vector<PlatformEvent>& events)
{
    int x = 0;
    int y = 0;
    // Relies on SDL numbering the four directions consecutively, from up to right. Their
    // contributions are summed, so a diagonal sets both x and y.
    for (int button = SDL_CONTROLLER_BUTTON_DPAD_UP; button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++button) {
        if (gamepad.padButtons & (1u << button)) {
            x += SdlGamepadLayout::PadX(static_cast<SDL_GameControllerButton>(button));
            y += SdlGamepadLayout::PadY(static_cast<SDL_GameControllerButton>(button));
        }
    }
    m_axes.Set(InputAxis::AXIS5, id, static_cast<float>(x), events);
    m_axes.Set(InputAxis::AXIS6, id, static_cast<float>(y), events);
    // Whichever of the pad and the stick is pushed further sideways.
    float padX = static_cast<float>(x);
    // A pad at 0 with the stick at 0.4 gives 0.4; a pad at -1 with the stick at 0.6 gives -1. On a
    // tie the pad wins.
    m_axes.Set(InputAxis::HORIZONTAL, id, std::fabs(padX) >= std::fabs(gamepad.stickX) ? padX : gamepad.stickX, events);
}

Vector2 SdlEventTranslator::ToScreen(float x, float y) const
{
    // With no window size set, the screen's own size is used and both scales come out as 1.
    auto [width, height] = m_windowSize.value_or(std::make_pair(Screen::Width(), Screen::Height()));
    float scaleX = static_cast<float>(Screen::Width()) / static_cast<float>(width);
    float scaleY = static_cast<float>(Screen::Height()) / static_cast<float>(height);
    // With a window of 1280 by 720 and a screen of 2560 by 1440, the point (100, 50) becomes (200,
    // 1440 - 100) = (200, 1340).
    return {x * scaleX, static_cast<float>(Screen::Height()) - y * scaleY};
}

} // namespace Oak
