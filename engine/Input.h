#pragma once

#include "engine/KeyCode.h"
#include "engine/PlatformEvent.h"
#include "engine/Touch.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Oak {

// The input state of the current frame, built from the platform's events at its start:
// keys held, pressed and released this frame, named axes, and pointers.
class Input {
public:
    // Key codes from 1 up to this bound are tracked; others, and 0 (no key), are ignored.
    static constexpr int KEY_CODE_LIMIT = 512;
    static_assert(KeyCodes::LIMIT <= KEY_CODE_LIMIT);

    static Input& Current();

    bool GetKey(int key) const { return InRange(key) && m_held[key]; }
    bool GetKeyDown(int key) const { return InRange(key) && m_pressed[key]; }
    bool GetKeyUp(int key) const { return InRange(key) && m_released[key]; }
    bool GetKey(KeyCode key) const { return GetKey(static_cast<int>(key)); }
    bool GetKeyDown(KeyCode key) const { return GetKeyDown(static_cast<int>(key)); }
    bool GetKeyUp(KeyCode key) const { return GetKeyUp(static_cast<int>(key)); }
    bool AnyKey() const { return m_heldCount > 0; }
    bool AnyKeyDown() const { return m_anyPressed; }

    // 0 for an axis that no event has named.
    float GetAxis(std::string_view name) const;

    int TouchCount() const { return static_cast<int>(m_touches.size()); }
    const Touch& GetTouch(int index) const { return m_touches.at(static_cast<std::size_t>(index)); }

    // Where the mouse was last seen, once it has been.
    bool HasMouse() const { return m_hasMouse; }
    Vector2 MousePosition() const { return m_mousePosition; }
    // Wheel lines turned this frame, up positive.
    float ScrollDelta() const { return m_scrollDelta; }
    // The text typed this frame (UTF-8), and what an input method is composing now.
    const std::string& InputString() const { return m_typed; }
    const std::string& CompositionString() const { return m_composition; }
    int CompositionCursor() const { return m_compositionCursor; }

    // The engine's calls, at the start of each frame.
    void BeginFrame();
    void Apply(const PlatformEvent& event);

private:
    static bool InRange(int key) { return key > 0 && key < KEY_CODE_LIMIT; }
    Touch* FindTouch(int fingerId);
    void SetKey(int key, bool down);

    std::array<bool, KEY_CODE_LIMIT> m_held{};
    std::array<bool, KEY_CODE_LIMIT> m_pressed{};
    std::array<bool, KEY_CODE_LIMIT> m_released{};
    int m_heldCount = 0;
    bool m_anyPressed = false;
    std::map<std::string, float, std::less<>> m_axes;
    std::vector<Touch> m_touches;
    bool m_hasMouse = false;
    Vector2 m_mousePosition;
    float m_scrollDelta = 0.0f;
    std::string m_typed;
    std::string m_composition;
    int m_compositionCursor = 0;
};

} // namespace Oak
