#pragma once

#include "engine/SceneManager.h"

// Registers every scene the client has under its name.
class SceneRegistry {
public:
    static void RegisterAll(Oak::SceneManager& scenes);
};
