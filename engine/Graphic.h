#pragma once

#include "engine/Component.h"
#include "engine/DrawState.h"
#include "engine/Rect.h"

namespace Oak {

class Renderer;

// A component that draws something in its object's rectangle. The backend draws every
// active graphic once per frame, scene by scene in load order and object by object
// depth first, so later ones cover earlier ones. A graphic that is a raycast target
// takes the pointer over its rectangle, so that what lies under it does not get it.
class Graphic : public Component {
public:
    // `rect` is the object's rectangle in layout units; `state.transform` maps it to the
    // screen and `state.alpha` multiplies every alpha drawn.
    virtual void Draw(Renderer& renderer, const Rect& rect, const DrawState& state) = 0;
    void Draw(Renderer& renderer, const Rect& rect) { Draw(renderer, rect, DrawState{}); }

    bool IsRaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

protected:
    explicit Graphic(bool raycastTarget = false) : Component(LayoutRole::Graphic), m_raycastTarget(raycastTarget) {}

private:
    bool m_raycastTarget;
};

} // namespace Oak
