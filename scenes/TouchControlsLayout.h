#pragma once

#include "engine/GameObject.h"
#include "engine/Scene.h"

#include <cstdint>

// The touch controls over the game's picture: a floating stick on the left part of the
// screen and the game's buttons at the lower right, in one touch group that shows when
// touched (or clicked: the mouse is one finger) and fades when left alone.
class TouchControlsLayout {
public:
    static constexpr float BUTTON_SIZE = 112.0f;
    static constexpr float GROUP_ALPHA = 0.85f;

    // The group's object.
    static Oak::GameObject& Build(Oak::Scene& scene);
};
