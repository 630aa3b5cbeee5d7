#pragma once

#include "engine/Vector2.h"

namespace Oak {

enum class TouchPhase { Began, Moved, Stationary, Ended };

// One pointer on the screen during a frame.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    // Movement since the previous frame.
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    // Went down this frame: a tap that also ended within the frame shows as Ended.
    bool began = false;
};

} // namespace Oak
