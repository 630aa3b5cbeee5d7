#pragma once

#include "engine/AudioDevice.h"
#include "engine/PlatformEvent.h"
#include "engine/Renderer.h"

#include <cstdint>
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
};

} // namespace Oak
