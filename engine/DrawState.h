#pragma once

#include "engine/Affine.h"

namespace Oak {

// What a graphic inherits from the objects above it when it is drawn: the map from its
// rectangle's layout units to screen pixels (their scales and turns) and the product of
// the alphas of the canvas groups over it.
struct DrawState {
    Affine transform;
    float alpha = 1.0f;
};

} // namespace Oak
