#pragma once

#include "engine/Scene.h"

// The activity notice of "Boot": a line at the top of the screen, drawn over every scene.
class ActivityNotice {
public:
    static void Build(Oak::Scene& scene);
};
