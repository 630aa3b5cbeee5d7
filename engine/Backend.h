#pragma once

#include "engine/PlatformEvent.h"

#include <cstdint>
#include <vector>

namespace Oak {

// What the engine needs of a platform: its events at the start of each frame, and the
// drawing of each frame. The headless backend does without a window; the SDL one opens one.
class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* Name() const = 0;
    // Appends what happened since the last call.
    virtual void PollEvents(std::vector<PlatformEvent>& events) = 0;
    // Draws and presents the frame.
    virtual void Render() = 0;
};

} // namespace Oak
