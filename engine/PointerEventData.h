#pragma once

#include "engine/Vector2.h"

namespace Oak {

// One pointer event as a control receives it: which pointer, and where it is now in
// screen pixels with y up, with where it was pressed.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    // Where the press began, and the movement since the last event of this pointer.
    Vector2 pressPosition;
    Vector2 delta;
};

} // namespace Oak
