#pragma once

#include "engine/Scene.h"

// What "Game" shows over the picture: the in-game menu, centred, opened by the menu key.
class InGameOverlay {
public:
    static void Build(Oak::Scene& scene);
};
