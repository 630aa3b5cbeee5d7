#pragma once

#include "engine/Vector2.h"

namespace Oak {

// One pointer event as a control receives it: which pointer, and where it is now in
// screen pixels with y up.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
};

} // namespace Oak
