#pragma once

#include <string>

namespace Oak {

// One thing the platform reports at the start of a frame: a key or button, an axis
// value, a pointer, the focus, or a request to quit.
struct PlatformEvent {
    enum class Type { KeyDown, KeyUp, Axis, PointerDown, PointerMove, PointerUp, FocusGained, FocusLost, Quit };

    Type type = Type::Quit;
    // KeyDown, KeyUp: the key code.
    int key = 0;
    // Axis: its name and value, from -1 to 1.
    std::string axis{};
    float value = 0.0f;
    // Pointer events: which pointer, and where in screen units from the lower left.
    int pointerId = 0;
    float x = 0.0f;
    float y = 0.0f;

    static PlatformEvent KeyDown(int key) { return {.type = Type::KeyDown, .key = key}; }
    static PlatformEvent KeyUp(int key) { return {.type = Type::KeyUp, .key = key}; }
    static PlatformEvent Axis(std::string name, float value) { return {.type = Type::Axis, .axis = std::move(name), .value = value}; }
    static PlatformEvent Pointer(Type type, int id, float x, float y) { return {.type = type, .pointerId = id, .x = x, .y = y}; }
    static PlatformEvent Focus(bool gained) { return {.type = gained ? Type::FocusGained : Type::FocusLost}; }
    static PlatformEvent Quit() { return {.type = Type::Quit}; }
};

} // namespace Oak
