#pragma once

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Vector2.h"
#include "libretro/Display.h"

// "Game": the game screen. The frame loop (its input comes from the input manager of
// "Boot"), the debug text, the touch controls, the in-game overlay and the network
// panel; with a window also the picture (the display with its four shaders) and the
// sound (the speaker on an audio source).
class GameScene {
public:
    static constexpr const char* NAME = "Game";
    static constexpr int DEBUG_TEXT_SIZE = 18;
    static constexpr Oak::Vector2 NETWORK_PANEL_SIZE = {520.0f, 250.0f};

    static void Build(Oak::Scene& scene);
    // The picture, centred in `parent`, with the display's shaders.
    static Libretro::Display& AddDisplay(Oak::GameObject& parent);
    static bool HasWindow();
};
