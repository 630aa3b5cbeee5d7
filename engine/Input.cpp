/*
 * Folds platform events into per-frame input state. BeginFrame clears what lasts one frame and
 * Apply then adds the new events, so BeginFrame has to come first. Held keys, axes, the mouse
 * position and the composition carry over until an event changes them.
 */
#include "engine/Input.h"

#include "engine/Engine.h"

#include <algorithm>

namespace Oak {

Input& Input::Current()
{
    return Engine::Current().GetInput();
}

float Input::GetAxis(std::string_view name) const
{
    auto found = m_axes.find(name);
    return found == m_axes.end() ? 0.0f : found->second;
}

void Input::BeginFrame()
{
    m_pressed.fill(false);
    m_released.fill(false);
    m_anyPressed = false;
    m_scrollDelta = 0.0f;
    m_typed.clear();
    // A lifted finger stays listed as Ended for the rest of its frame and goes here, at the start
    // of the next.
    std::erase_if(m_touches, [](const Touch& touch) { return touch.phase == TouchPhase::Ended; });
    for (Touch& touch : m_touches) {
        touch.phase = TouchPhase::Stationary;
        touch.began = false;
        touch.deltaPosition = {};
    }
}

void Input::Apply(const PlatformEvent& event)
{
    using Type = PlatformEvent::Type;
    switch (event.type) {
    case Type::KeyDown: SetKey(event.key, true); break;
    case Type::KeyUp: SetKey(event.key, false); break;
    case Type::Axis: m_axes[event.axis] = std::clamp(event.value, -1.0f, 1.0f); break;
    case Type::Hover:
        m_hasMouse = true;
        m_mousePosition = {event.x, event.y};
        break;
    case Type::Wheel: m_scrollDelta += event.value; break;
    case Type::TextInput:
        m_typed += event.text;
        // Without this the finished text would still show as being composed.
        m_composition.clear();
        break;
    case Type::TextComposition:
        m_composition = event.text;
        m_compositionCursor = event.key;
        break;
    case Type::PointerDown:
        if (!FindTouch(event.pointerId)) {
            m_touches.push_back({event.pointerId, {event.x, event.y}, {}, TouchPhase::Began, true});
        }
        break;
    case Type::PointerMove:
        if (Touch* touch = FindTouch(event.pointerId)) {
            Vector2 position{event.x, event.y};
            // Moves add up within a frame: 10 to 12 to 17 gives a delta of 7.
            touch->deltaPosition = touch->deltaPosition + (position - touch->position);
            touch->position = position;
            // Began is kept, so a press that also moves in its first frame is still seen as a
            // press.
            if (touch->phase == TouchPhase::Stationary) {
                touch->phase = TouchPhase::Moved;
            }
        }
        break;
    case Type::PointerUp:
        if (Touch* touch = FindTouch(event.pointerId)) {
            touch->position = {event.x, event.y};
            touch->phase = TouchPhase::Ended;
        }
        break;
    default: break;
    }
}

Touch* Input::FindTouch(int fingerId)
{
    auto found = std::find_if(m_touches.begin(), m_touches.end(), [fingerId](const Touch& t) { return t.fingerId == fingerId; });
    return found == m_touches.end() ? nullptr : &*found;
}

void Input::SetKey(int key, bool down)
{
    // Key repeats stop here, so a held key counts as pressed once and m_heldCount matches the true
    // entries of m_held.
    if (!InRange(key) || m_held[key] == down) {
        return;
    }
    m_held[key] = down;
    // A press and a release within one frame both show.
    if (down) {
        m_pressed[key] = m_anyPressed = true;
        ++m_heldCount;
    } else {
        m_released[key] = true;
        --m_heldCount;
    }
}

} // namespace Oak
