#pragma once

#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace Oak {

class GameObject;

// Where game objects lie on the screen, in pixels with y up: each object's rectangle
// is laid out in its parent's, and the roots' in the screen's, then scaled and turned
// with the objects above it.
class ScreenSpace {
public:
    // The upright rectangle around the object on the screen.
    static Rect RectOf(GameObject& object);
    // The screen position of the object's pivot.
    static Vector2 PositionOf(GameObject& object);
    // Moves the object so that its pivot lies at `position`.
    static void MoveTo(GameObject& object, Vector2 position);
};

} // namespace Oak
