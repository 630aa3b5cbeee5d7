#pragma once

#include "engine/Scene.h"

#include <string>
#include <vector>

// "RomLocator": the ROM folder browser. `leadingRoots` are offered before the storage
// roots (the demo's games folder, which sits in a hidden folder the browser skips).
class RomLocatorScene {
public:
    static constexpr const char* NAME = "RomLocator";
    static void Build(Oak::Scene& scene, const std::vector<std::string>& leadingRoots = {});
};
