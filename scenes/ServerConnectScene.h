#pragma once

#include "engine/Scene.h"

// "ServerConnect": the player's name, the server, and the way on (connect, play offline,
// another ROM folder), with a panel for each step and failure of connecting.
class ServerConnectScene {
public:
    static constexpr const char* NAME = "ServerConnect";
    static void Build(Oak::Scene& scene);
};
