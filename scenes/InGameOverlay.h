#pragma once

#include "engine/Scene.h"

// What "Game" shows over the picture: the in-game menu, centred, opened by the menu key,
// with a way back to the main menu when the scene plays a game, and online the strip of
// player slots along the bottom.
class InGameOverlay {
public:
    static void Build(Oak::Scene& scene);
};
