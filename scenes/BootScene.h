#pragma once

#include "engine/Scene.h"

// "Boot": the long-lived scene singletons, made afresh at every restart.
class BootScene {
public:
    static constexpr const char* NAME = "Boot";
    static void Build(Oak::Scene& scene);
};
