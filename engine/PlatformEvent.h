#pragma once

#include <string>

namespace Oak {

// One thing the platform reports at the start of a frame: a key or button, an axis
// value, a pointer, the focus, or a request to quit.
struct PlatformEvent {
    enum class Type {
        KeyDown, KeyUp, Axis, PointerDown, PointerMove, PointerUp, FocusGained, FocusLost, Quit,
        // The mouse moved (with or without a button held); the wheel turned; text typed;
        // the text an input method is composing changed.
        Hover, Wheel, TextInput, TextComposition
    };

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
    // TextInput: the characters typed (UTF-8). TextComposition: the text being composed,
    // with the composer's cursor in `key` (characters).
    std::string text{};

    static PlatformEvent KeyDown(int key) { return {.type = Type::KeyDown, .key = key}; }
    static PlatformEvent KeyUp(int key) { return {.type = Type::KeyUp, .key = key}; }
    static PlatformEvent Axis(std::string name, float value) { return {.type = Type::Axis, .axis = std::move(name), .value = value}; }
    static PlatformEvent Pointer(Type type, int id, float x, float y) { return {.type = type, .pointerId = id, .x = x, .y = y}; }
    static PlatformEvent Hover(float x, float y) { return {.type = Type::Hover, .x = x, .y = y}; }
    // `lines` up is positive.
    static PlatformEvent Wheel(float lines) { return {.type = Type::Wheel, .value = lines}; }
    static PlatformEvent TextInput(std::string typed) { return {.type = Type::TextInput, .text = std::move(typed)}; }
    static PlatformEvent TextComposition(std::string composing, int cursor) { return {.type = Type::TextComposition, .key = cursor, .text = std::move(composing)}; }
    static PlatformEvent Focus(bool gained) { return {.type = gained ? Type::FocusGained : Type::FocusLost}; }
    static PlatformEvent Quit() { return {.type = Type::Quit}; }
};

} // namespace Oak
