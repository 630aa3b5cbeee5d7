#pragma once

#include "engine/Scene.h"

// What "Game" shows over the picture: the in-game menu, centred, opened by the menu key,
// and online the strip of player slots along the bottom.
class InGameOverlay {
public:
    static void Build(Oak::Scene& scene);
};
