#pragma once

#include "engine/Component.h"

namespace Oak {

// Marks a root object that is drawn over every scene and takes the pointer before
// them: an open drop-down list, a tooltip. Overlays follow each other in scene order.
class Overlay : public Component {
public:
    Overlay() : Component(LayoutRole::Overlay) {}
};

} // namespace Oak
