#pragma once

#include "engine/Component.h"
#include "engine/Rect.h"

namespace Oak {

class Renderer;

// A component that draws something in its object's rectangle. The backend draws every
// active graphic once per frame, scene by scene in load order and object by object
// depth first, so later ones cover earlier ones.
class Graphic : public Component {
public:
    // `rect` is the object's rectangle on the screen before rotation.
    virtual void Draw(Renderer& renderer, const Rect& rect) = 0;
};

} // namespace Oak
