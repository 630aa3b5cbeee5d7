#pragma once

#include "engine/Scene.h"

// "Boot": the long-lived scene singletons, made afresh at every restart, with the input
// manager and the activity notice that every screen shares.
class BootScene {
public:
    static constexpr const char* NAME = "Boot";
    static void Build(Oak::Scene& scene);
};
