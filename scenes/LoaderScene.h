#pragma once

#include "engine/Scene.h"

// The first scene, loaded by the program and never unloaded: the boot loader alone.
class LoaderScene {
public:
    static constexpr const char* NAME = "Loader";
    static void Build(Oak::Scene& scene);
};
