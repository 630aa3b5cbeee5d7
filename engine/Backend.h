#pragma once

#include "engine/AudioDevice.h"
#include "engine/KeyCode.h"
#include "engine/PlatformEvent.h"
#include "engine/Rect.h"
#include "engine/Renderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Oak {

// What the engine needs of a platform: its events at the start of each frame, the drawing
// of each frame, and its renderer and sound output. The headless backend does without a
// window, sound or devices; the SDL one opens them.
class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* Name() const = 0;
    // Appends what happened since the last call.
    virtual void PollEvents(std::vector<PlatformEvent>& events) = 0;
    // Draws every active graphic of the loaded scenes and presents the frame.
    virtual void Render() = 0;

    virtual Renderer& GetRenderer() = 0;
    virtual AudioDevice& GetAudio() = 0;

    // Text entry for a field being edited at `area` (screen pixels): typed and composed
    // text arrive as events, and a touch screen shows its keyboard.
    virtual void StartTextInput(const Rect& area) = 0;
    virtual void StopTextInput() = 0;
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // The keyboard key that also presses gamepad button `padButton`, so that a player
    // without a pad knows which key that is; None where no key stands in.
    virtual KeyCode StandInKey(int padButton) const
    {
        (void)padButton;
        return KeyCode::None;
    }
};

} // namespace Oak
